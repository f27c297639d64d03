// TableWriter's re-reading: whether another program has posted since this handle
// last looked, and reading the table again when it has.
#include "platform/paradox/TableWriter.h"

#include <algorithm>

#include "platform/paradox/FileReading.h"
#include "platform/paradox/Table.h"

namespace px {
namespace {

constexpr size_t kFixedHeader = 0x58;
// Header bytes whose change shows that another program has written the
// table: record and block counts, chain ends, change counters, the next
// autoincrement value and the free list.
constexpr std::pair<size_t, size_t> kWatched[] = {{0x00, 0x12}, {0x2D, 0x2F}, {0x49, 0x4F}};

}  // namespace

Status TableWriter::Refresh() {
  PX_RETURN_IF_ERROR(ViewConsistently(false));
  Status status = RefreshLocked(false);
  ReleaseLock();
  return status;
}

Status TableWriter::RefreshLocked(bool force) {
  if (!force && !stale_) {
    std::vector<uint8_t> fixed(kFixedHeader);
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(file_, 0, fixed, &present));
    const std::vector<uint8_t>& known = structure_.header.raw;
    bool same = present == kFixedHeader;
    for (const auto& [begin, end] : kWatched) {
      same = same && std::equal(fixed.begin() + begin, fixed.begin() + end, known.begin() + begin);
    }
    if (same) return Status::Ok();
  }
  return Reload();
}

Status TableWriter::Reload() {
  ++generation_;
  stale_ = true;
  prepared_ = false;
  index_.reset();
  // Until a re-read succeeds the table shows no records, and every change
  // tries to re-read first.
  PX_RETURN_IF_ERROR(t_.ReReadStructure(env_));
  stale_ = false;
  return Status::Ok();
}

}  // namespace px
