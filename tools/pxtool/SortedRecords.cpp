/*
 * An external merge sort for records of one size. Add gathers records in memory and spills them as
 * a sorted temporary file when the next one would pass the limit. Finish sorts the rest, keeps it
 * in memory as the last run and builds a heap of the runs that have an entry. Next takes the
 * smallest entry from that heap and later refills it from the same run. The calls go in that
 * order: Add, then Finish once, then Next until it returns false.
 */
#include "tools/pxtool/SortedRecords.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>

namespace pxtool {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLineBytes = 8;

// Lowest byte first, whatever the machine's own order: 0x0102 is stored as 02 01 and six zero
// bytes. LoadLine must mirror this.
void StoreLine(uint64_t line, uint8_t* out) {
  for (size_t i = 0; i < kLineBytes; ++i) out[i] = static_cast<uint8_t>(line >> (8 * i));
}

uint64_t LoadLine(const uint8_t* in) {
  uint64_t line = 0;
  for (size_t i = kLineBytes; i-- > 0;) line = (line << 8) | in[i];
  return line;
}

std::string CannotWrite(const fs::path& path) {
  return "die Zwischendatei '" + path.string() + "' kann nicht geschrieben werden";
}

}  // namespace

// A sorted run: in memory (the last one), or in a temporary file that it
// removes again. Each entry is the record followed by its line.
class SortedRecords::Run {
 public:
  explicit Run(size_t entry_size) : entry_(entry_size) {}
  ~Run() {
    // Closed before the removal, because Windows does not delete a file that is open in the usual
    // way. A destructor has no way to report a failed removal, so the error is dropped.
    if (file_.is_open()) file_.close();
    std::error_code ignored;
    if (!path_.empty()) fs::remove(path_, ignored);
  }

  bool Create(std::string* why) {
    std::random_device random;
    const fs::path dir = fs::temp_directory_path();
    for (int attempt = 0; attempt < 16 && !file_.is_open(); ++attempt) {
      const fs::path candidate =
          dir / ("pxtool-" + std::to_string(random()) + std::to_string(random()) + ".tmp");
      std::error_code error;
      // A name already taken is skipped and the next attempt draws new random numbers.
      if (fs::exists(candidate, error)) continue;
      path_ = candidate;
      // `trunc` is needed: opening with `in` and `out` alone does not create a missing file.
      file_.open(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    }
    if (!file_.is_open()) {
      *why = CannotWrite(path_.empty() ? dir : path_);
      return false;
    }
    return true;
  }
  bool Write(std::span<const uint8_t> entry, std::string* why) {
    file_.write(reinterpret_cast<const char*>(entry.data()),
                static_cast<std::streamsize>(entry.size()));
    if (!file_) *why = CannotWrite(path_);
    return static_cast<bool>(file_);
  }
  bool Rewind(std::string* why) {
    // The stream goes from writing to reading here, which needs a flush or a seek in between.
    // Flushing also brings out write errors that were still hidden in the buffer.
    file_.flush();
    file_.seekg(0);
    if (!file_) *why = CannotWrite(path_);
    return static_cast<bool>(file_);
  }
  void Hold(std::vector<uint8_t> entries) { memory_ = std::move(entries); }

  // Moves to the next entry: true; false at the end, or with *why.
  bool Advance(std::string* why) {
    // A run without an open file is the one in memory, filled by Hold.
    if (!file_.is_open()) {
      if (next_ + entry_.size() > memory_.size()) return false;
      std::copy_n(memory_.begin() + static_cast<ptrdiff_t>(next_), entry_.size(), entry_.begin());
      next_ += entry_.size();
      return true;
    }
    file_.read(reinterpret_cast<char*>(entry_.data()), static_cast<std::streamsize>(entry_.size()));
    if (file_.gcount() == static_cast<std::streamsize>(entry_.size())) return true;
    // Nothing read at the end of the file is the normal end. Part of an entry is an error: with
    // entries of 108 bytes, 50 left over mean a truncated file.
    if (file_.gcount() != 0 || !file_.eof()) {
      *why = "die Zwischendatei '" + path_.string() + "' kann nicht gelesen werden";
    }
    return false;
  }
  // A view into entry_, which the next Advance overwrites.
  std::span<const uint8_t> record() const {
    return std::span(entry_).first(entry_.size() - kLineBytes);
  }
  uint64_t line() const { return LoadLine(entry_.data() + entry_.size() - kLineBytes); }

 private:
  std::vector<uint8_t> entry_;
  fs::path path_;
  std::fstream file_;
  std::vector<uint8_t> memory_;
  size_t next_ = 0;
};

SortedRecords::SortedRecords(size_t record_size, Compare compare, size_t run_bytes)
    : record_size_(record_size), compare_(std::move(compare)), run_bytes_(run_bytes) {}

SortedRecords::~SortedRecords() = default;

bool SortedRecords::Less(size_t a, size_t b) const {
  const int c = compare_(std::span(gathered_).subspan(a * record_size_, record_size_),
                         std::span(gathered_).subspan(b * record_size_, record_size_));
  // The line number decides between equal records, since std::sort does not keep their order by
  // itself.
  return c < 0 || (c == 0 && lines_[a] < lines_[b]);
}

// The reverse of Less, because the standard heap functions put the largest element on top and the
// merge needs the smallest there.
bool SortedRecords::Later(size_t a, size_t b) const {
  const int c = compare_(runs_[a]->record(), runs_[b]->record());
  return c > 0 || (c == 0 && runs_[a]->line() > runs_[b]->line());
}

bool SortedRecords::Add(std::span<const uint8_t> record, size_t line, std::string* why) {
  // The limit is checked before the record goes in: with 100-byte records and a limit of 250, the
  // third Add finds 200 + 100 > 250 and spills the first two. The test on order_ lets a single
  // record larger than the limit through instead of spilling an empty run.
  if (gathered_.size() + record_size_ > run_bytes_ && !order_.empty() && !SpillGathered(why)) {
    return false;
  }
  gathered_.insert(gathered_.end(), record.begin(), record.end());
  lines_.push_back(line);
  // order_ holds indexes into gathered_ and lines_. Sorting moves these and leaves the records
  // where they are.
  order_.push_back(static_cast<uint32_t>(order_.size()));
  ++added_;
  return true;
}

void SortedRecords::SortGathered() {
  // Records often come in order already (a dump's do): one look at each
  // pair then spares the sort.
  const auto less = [&](uint32_t a, uint32_t b) { return Less(a, b); };
  if (!std::is_sorted(order_.begin(), order_.end(), less)) {
    std::sort(order_.begin(), order_.end(), less);
  }
}

bool SortedRecords::SpillGathered(std::string* why) {
  SortGathered();
  auto run = std::make_unique<Run>(record_size_ + kLineBytes);
  if (!run->Create(why)) return false;
  std::vector<uint8_t> entry(record_size_ + kLineBytes);
  for (uint32_t i : order_) {
    std::copy_n(gathered_.begin() + static_cast<ptrdiff_t>(i * record_size_), record_size_,
                entry.begin());
    StoreLine(lines_[i], entry.data() + record_size_);
    if (!run->Write(entry, why)) return false;
  }
  // The run joins runs_ once it is written completely; on an earlier return its destructor removes
  // the file.
  runs_.push_back(std::move(run));
  gathered_.clear();
  lines_.clear();
  order_.clear();
  return true;
}

bool SortedRecords::Finish(std::string* why) {
  // The last run stays in memory, sorted.
  SortGathered();
  std::vector<uint8_t> entries;
  entries.reserve(order_.size() * (record_size_ + kLineBytes));
  uint8_t line[kLineBytes];
  for (uint32_t i : order_) {
    const auto record = gathered_.begin() + static_cast<ptrdiff_t>(i * record_size_);
    entries.insert(entries.end(), record, record + static_cast<ptrdiff_t>(record_size_));
    StoreLine(lines_[i], line);
    entries.insert(entries.end(), line, line + kLineBytes);
  }
  // Swapping with empty vectors gives the memory back, while clear() would keep the capacity
  // during the whole merge.
  std::vector<uint8_t>().swap(gathered_);
  std::vector<uint64_t>().swap(lines_);
  std::vector<uint32_t>().swap(order_);
  // Done before the memory run is added, as that one has no file to rewind.
  for (auto& run : runs_) {
    if (!run->Rewind(why)) return false;
  }
  runs_.push_back(std::make_unique<Run>(record_size_ + kLineBytes));
  runs_.back()->Hold(std::move(entries));

  for (size_t r = 0; r < runs_.size(); ++r) {
    // An empty run, such as the last one when nothing was added, returns false without a reason
    // and stays out of the heap.
    if (runs_[r]->Advance(why)) {
      heap_.push_back(r);
    } else if (!why->empty()) {
      return false;
    }
  }
  std::make_heap(heap_.begin(), heap_.end(), [&](size_t a, size_t b) { return Later(a, b); });
  return true;
}

bool SortedRecords::Next(std::span<const uint8_t>* record, size_t* line, std::string* why) {
  why->clear();
  const auto after = [&](size_t a, size_t b) { return Later(a, b); };
  // The run handed out last moves on first, so that its record stays valid
  // until now.
  if (last_ < runs_.size()) {
    if (runs_[last_]->Advance(why)) {
      heap_.push_back(last_);
      std::push_heap(heap_.begin(), heap_.end(), after);
    } else if (!why->empty()) {
      return false;
    }
    // SIZE_MAX means that no run waits to be advanced.
    last_ = SIZE_MAX;
  }
  if (heap_.empty()) return false;
  // pop_heap moves the smallest run to the back. It stays off the heap until its next entry is
  // read, because the heap compares the entries at hand and must not see one change underneath it.
  std::pop_heap(heap_.begin(), heap_.end(), after);
  last_ = heap_.back();
  heap_.pop_back();
  *record = runs_[last_]->record();
  *line = static_cast<size_t>(runs_[last_]->line());
  return true;
}

}  // namespace pxtool
