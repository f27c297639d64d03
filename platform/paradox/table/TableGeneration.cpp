#include "platform/paradox/table/TableGeneration.h"

#include <vector>

#include "platform/paradox/env/FileReading.h"

namespace px {

Status TableGeneration::ReReadIfChanged() {
  if (!stale_) {
    std::vector<uint8_t> fixed(TableHeader::kMinimumBytes);
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(db_, 0, fixed, &present));
    if (structure_.header.UnchangedIn(std::span(fixed).first(present))) return Status::Ok();
  }
  return ReReadNow();
}

Status TableGeneration::ReReadNow() {
  ++reads_;
  stale_ = true;
  // Until a re-read succeeds the table shows no records, and every change
  // tries to re-read first.
  PX_RETURN_IF_ERROR(table_.ReReadStructure(env_));
  stale_ = false;
  return Status::Ok();
}

}  // namespace px
