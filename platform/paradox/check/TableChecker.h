#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/Finding.h"

namespace px {

struct CheckOptions {
  std::string password;  // UTF-8; encrypted tables are checked only with the right one
  // (.PX sync counter − .DB change counter) mod 256 as it was before a change, for a
  // caller that knows the table's history (a writer checking its own work).
  // Without it the counters are not compared: real tables show many different
  // relations, so no single value is certainly wrong.
  std::optional<uint8_t> index_counter_offset;
  // Findings beyond this many are summed up in one kTooManyFindings finding.
  size_t max_findings = 200;
};

// Checks the structure of the table at `db_path` and its .PX and .VAL, and
// returns every finding (empty: the table is sound). Unlike Table::Open it
// goes on after a problem wherever the rest can still be read. Hostile files
// are safe: every walk is bounded by the file's own block count and marks the
// blocks it has seen, and no allocation exceeds one block.
//
// The check reads one state of the table: it holds the shared lock that
// posts wait for, as a reader does. A journal found under that lock belongs
// to a writer that died mid-post; the files are then half written, and the
// one finding is kInterruptedChange.
//
// A Status (not a finding) comes back only when the check cannot start: the
// file cannot be read (kFileNotFound, kIoError), is no Paradox table
// (kNotATable), is encrypted and the password is missing or wrong
// (kPasswordRequired), or another program's post did not finish in time
// (kLocked).
StatusOr<std::vector<Finding>> CheckTable(Env& env, const std::string& db_path,
                                          const CheckOptions& options);

// The (.PX sync counter − .DB change counter) mod 256 relation of a keyed
// table, for a writer that wants to check later that a change kept it;
// nullopt when the table has no readable .PX.
std::optional<uint8_t> ReadIndexCounterOffset(Env& env, const std::string& db_path);

}  // namespace px
