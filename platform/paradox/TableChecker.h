#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/Env.h"
#include "platform/paradox/Status.h"

namespace px {

// What a finding is about. Each kind is one check of docs/checker.md, where
// the confidence it rests on is written down.
enum class FindingKind {
  kHeaderDamaged,    // the .DB header cannot be decoded; nothing after it is checked
  kHeaderCounts,     // block counts or block numbers of the header against the file
  kRebuildRequired,  // the header's rebuild flags (modifiedFlags1, modifiedFlags2) set
  kMaxBlocks,        // the header's maxBlocks differs from its block count
  kBlockDamaged,     // a block header that cannot hold what it says, or is cut off
  kChainPointer,     // a chain pointer outside the file
  kChainLoop,        // the chain comes back to a block
  kChainLink,        // a block's "previous" is not the block that links to it
  kChainEnd,         // the chain ends elsewhere than the header's last block
  kUsedBlocks,       // chain length against the header's blocks in use
  kRecordCount,      // records in the chain against the header's record count
  kFreeList,         // free list outside the file, looping, or a free block that is not empty
  kFreeInChain,      // a block both in the chain and on the free list
  kLostBlock,        // a block neither in the chain nor on the free list
  kKeyOrder,         // a key not above the key before it in chain order
  kDuplicateKey,     // two records with the same key
  kIndexMissing,     // keyed table without .PX
  kIndexUnexpected,  // a .PX beside a table without key
  kIndexHeader,      // .PX header does not fit the table or its own file
  kIndexTree,        // the .PX tree: pointers, loops, levels, counts of upper entries
  kIndexChain,       // the chain of the .PX blocks, and tree blocks outside it
  kIndexLeaves,      // leaf entries against the data blocks in chain order
  kIndexCounter,     // .PX sync counter against the .DB change counter, when the caller
                     // knows their relation
  kValidityStale,    // .VAL counter or version does not belong to the table
  kValidityDamaged,  // .VAL entries that do not fit the table's fields
  kInterruptedChange,  // a journal left by a writer that died mid-post; nothing else is checked
  kBlobDamaged,        // a BLOB value of a record that its .MB cannot give
  kValueDamaged,       // a stored value that no reader can decode (a number that is no number)
  kTooManyFindings,    // the last finding when the cap was reached
};

// One problem: the file concerned and one line of German that names the file
// and says what is wrong with it.
struct Finding {
  FindingKind kind = FindingKind::kHeaderDamaged;
  std::string file;  // the .DB, .PX or .VAL concerned
  std::string message;

  // The line to show; the message names the file itself.
  const std::string& Text() const { return message; }
};

// False for the findings that describe a state BDE itself leaves behind and
// that every reader and writer accepts (a stale .VAL, a leftover .PX of a
// table without key): worth knowing, but the table is not damaged. Every
// other finding is damage, and the write side refuses such a table with the
// finding's own words.
bool IsDamage(FindingKind kind);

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
