// The write side of Table: each call goes to the part of its TableWriter whose job it is.
#include "platform/paradox/table/Table.h"
#include "platform/paradox/table/TableWriter.h"

namespace px {

// Starts from zero bytes, so a field without a default stays all zero.
std::vector<uint8_t> Table::BlankRecord() const {
  std::vector<uint8_t> record(structure_.header.record_size, 0);
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The status of Encode is dropped on purpose: a default that cannot be encoded does not make
    // the call fail, and the caller still gets a record of full size.
    if (!fields_[i].default_value.is_null()) {
      (void)codec_->Encode(i, fields_[i].default_value, record);
    }
  }
  return record;
}

StatusOr<uint64_t> Table::Insert(std::span<const uint8_t> record) {
  return writer_->posts.Insert(record);
}

StatusOr<uint64_t> Table::Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                                 std::span<const uint8_t> new_record) {
  return writer_->posts.Update(ordinal, old_record, new_record);
}

Status Table::Delete(uint64_t ordinal, std::span<const uint8_t> record) {
  return writer_->posts.Delete(ordinal, record);
}

// Goes to posts and not to sharing, although both deal with record locks: this one belongs to an
// edit that an update or delete may follow.
Status Table::LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh) {
  return writer_->posts.LockRecord(ordinal, record, fresh);
}

void Table::UnlockRecord() {
  writer_->posts.UnlockRecord();
}

// Sharing does the re-reading because the look at the header needs the lock it manages.
Status Table::ReReadIfChanged() {
  return writer_->sharing.ReReadIfChanged();
}

Status Table::BeginRead() {
  return writer_->sharing.BeginRead();
}

void Table::EndRead() {
  writer_->sharing.EndRead();
}

uint64_t Table::generation() const {
  return writer_->generation.generation();
}

bool Table::rolled_back_on_open() const {
  return writer_->recovery.rolled_back_on_open();
}

}  // namespace px
