// The write side of Table: each change is one atomic post of TableWriter.
#include "platform/paradox/table/Table.h"
#include "platform/paradox/table/TableWriter.h"

namespace px {

std::vector<uint8_t> Table::BlankRecord() const {
  std::vector<uint8_t> record(structure_.header.record_size, 0);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!fields_[i].default_value.is_null()) {
      (void)codec_->Encode(i, fields_[i].default_value, record);
    }
  }
  return record;
}

StatusOr<uint64_t> Table::Insert(std::span<const uint8_t> record) {
  return writer_->Insert(record);
}

StatusOr<uint64_t> Table::Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                                 std::span<const uint8_t> new_record) {
  return writer_->Update(ordinal, old_record, new_record);
}

Status Table::Delete(uint64_t ordinal, std::span<const uint8_t> record) {
  return writer_->Delete(ordinal, record);
}

Status Table::LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh) {
  return writer_->LockRecord(ordinal, record, fresh);
}

void Table::UnlockRecord() {
  writer_->UnlockRecord();
}

Status Table::ReReadIfChanged() {
  return writer_->ReReadIfChanged();
}

Status Table::BeginRead() {
  return writer_->BeginRead();
}

void Table::EndRead() {
  writer_->EndRead();
}

uint64_t Table::generation() const {
  return writer_->generation();
}

bool Table::rolled_back_on_open() const {
  return writer_->rolled_back_on_open();
}

}  // namespace px
