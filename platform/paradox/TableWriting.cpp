// Placeholder for the write side until its implementation lands: every
// change is refused with a clear engine error, nothing is written.
#include "platform/paradox/Table.h"

namespace px {

namespace {
Status NotYet(const std::string& path) {
  return Status(StatusCode::kUnsupported,
                "Änderungen an der Tabelle '" + path + "' sind noch nicht möglich");
}
}  // namespace

std::vector<uint8_t> Table::BlankRecord() const {
  std::vector<uint8_t> record(header_.record_size, 0);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!fields_[i].default_value.is_null()) {
      (void)codec_->Encode(i, fields_[i].default_value, record);
    }
  }
  return record;
}

StatusOr<uint64_t> Table::Insert(std::span<const uint8_t>) { return NotYet(path_); }
StatusOr<uint64_t> Table::Update(uint64_t, std::span<const uint8_t>, std::span<const uint8_t>) {
  return NotYet(path_);
}
Status Table::Delete(uint64_t, std::span<const uint8_t>) { return NotYet(path_); }
Status Table::LockRecord(uint64_t ordinal, std::span<const uint8_t>, Record* fresh) {
  return ReadRecord(ordinal, fresh);
}
void Table::UnlockRecord() {}
Status Table::Refresh() { return Status::Ok(); }

}  // namespace px
