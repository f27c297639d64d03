#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/create/TableLayout.h"
#include "tools/pxtool/SortedRecords.h"

namespace pxtool {

// The records of a CSV file (as `pxtool dump --format csv` writes it), handed
// out in the table's key order as the table stores them. The file is read
// once, a row at a time; each row becomes its stored record at once, and the
// records are put in order in runs of `run_bytes`, so that a file of any
// size takes about the same memory. A bad row is reported by Load, before
// any table file exists; two rows with one key come out of Next, naming
// both lines.
class CsvRecordSource : public px::StoredRecordSource {
 public:
  explicit CsvRecordSource(const px::TableLayout& layout,
                           size_t run_bytes = SortedRecords::kRunBytes);

  // Reads every row and puts the records in order; false after a German
  // message on `err`.
  bool Load(const std::string& path, std::ostream& err);

  px::StatusOr<bool> Next(std::span<const uint8_t>* record) override;

  size_t size() const { return sorted_.size(); }

 private:
  std::string Refusal(const std::string& why) const;
  bool Fail(std::ostream& err, const std::string& why) const;

  const px::TableLayout& layout_;
  std::string path_;
  SortedRecords::Compare compare_;  // of keys at the start of two records
  SortedRecords sorted_;
  std::vector<uint8_t> previous_key_;
  size_t previous_line_ = 0;  // 0: none yet
};

}  // namespace pxtool
