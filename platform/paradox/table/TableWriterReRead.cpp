// TableWriter's re-reading: whether another program has posted since this handle
// last looked, and reading the table again when it has.
#include "platform/paradox/table/TableWriter.h"

#include <algorithm>

#include "platform/paradox/env/FileReading.h"

namespace px {

Status TableWriter::ReReadIfChanged() {
  PX_RETURN_IF_ERROR(TakeWriteLock(false));
  Status status = ReReadIfChangedUnderLock();
  ReleaseWriteLock();
  return status;
}

Status TableWriter::ReReadIfChangedUnderLock() {
  if (!stale_) {
    std::vector<uint8_t> fixed(TableHeader::kMinimumBytes);
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(file_, 0, fixed, &present));
    if (structure_.header.UnchangedIn(std::span(fixed).first(present))) return Status::Ok();
  }
  return ReReadNow();
}

Status TableWriter::ReReadNow() {
  ++generation_;
  stale_ = true;
  prepared_ = false;
  index_.reset();
  // Until a re-read succeeds the table shows no records, and every change
  // tries to re-read first.
  PX_RETURN_IF_ERROR(table_.ReReadStructure(env_));
  stale_ = false;
  return Status::Ok();
}

}  // namespace px
