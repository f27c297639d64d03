#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pxtool {

// Records of one size, put in order in bounded memory however many there
// are: they are gathered into runs of at most kRunBytes (or as asked), each run is sorted,
// every full one is written to a temporary file, and reading merges the
// runs. Records that compare equal come in the order they were added.
class SortedRecords {
 public:
  static constexpr size_t kRunBytes = size_t{8} << 20;

  // <0, 0 or >0, as two records are ordered.
  using Compare = std::function<int(std::span<const uint8_t>, std::span<const uint8_t>)>;

  SortedRecords(size_t record_size, Compare compare, size_t run_bytes = kRunBytes);
  ~SortedRecords();  // removes the temporary files
  SortedRecords(const SortedRecords&) = delete;
  SortedRecords& operator=(const SortedRecords&) = delete;

  // Adds a record of record_size bytes with the number of the line it came
  // from. False, with a German reason in *why, when a temporary file cannot
  // be written.
  bool Add(std::span<const uint8_t> record, size_t line, std::string* why);
  // Ends the adding and starts the reading; false as Add.
  bool Finish(std::string* why);
  // The next record in order and its line: true; false at the end with
  // *why empty, or with a German reason when a temporary file cannot be read.
  // `record` stays valid until the next call.
  bool Next(std::span<const uint8_t>* record, size_t* line, std::string* why);

  size_t size() const { return added_; }

 private:
  class Run;

  void SortGathered();
  bool SpillGathered(std::string* why);
  // Gathered records `a` and `b`: whether a comes first.
  bool Less(size_t a, size_t b) const;
  // The records at hand in runs `a` and `b`: whether a comes after b.
  bool Later(size_t a, size_t b) const;

  size_t record_size_;
  Compare compare_;
  size_t run_bytes_;
  size_t added_ = 0;
  // The run being gathered: records back to back, their lines, their order.
  std::vector<uint8_t> gathered_;
  std::vector<uint64_t> lines_;
  std::vector<uint32_t> order_;
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<size_t> heap_;  // runs with a record at hand, the smallest on top
  size_t last_ = SIZE_MAX;    // the run whose record Next gave last
};

}  // namespace pxtool
