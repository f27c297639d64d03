/*
 * Edits the records of one block as a packed array that starts right behind the header. Links and
 * record count live in fields while the block changes, so the header inside the bytes is out of
 * date until Encode writes it into a copy. Parse takes these values from an existing block, while
 * Fresh starts with zero links and no records.
 */
#include "platform/paradox/table/BlockEditor.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/format/DataBlock.h"

namespace px {

StatusOr<BlockEditor> BlockEditor::Parse(std::vector<uint8_t> bytes, uint32_t record_size,
                                         uint16_t number, const std::string& path) {
  const uint32_t block_size = static_cast<uint32_t>(bytes.size());
  auto header = DataBlock::Parse(bytes, record_size, block_size, block_size, number, path);
  if (!header.ok()) return header.status();
  BlockEditor block;
  block.bytes_ = std::move(bytes);
  block.record_size_ = record_size;
  block.capacity_ = (block_size - DataBlock::kHeaderSize) / record_size;
  block.number_ = number;
  block.next_ = header->next;
  block.prev_ = header->prev;
  block.count_ = header->record_count;
  return block;
}

BlockEditor BlockEditor::Fresh(uint32_t block_size, uint32_t record_size, uint16_t number) {
  BlockEditor block;
  block.bytes_.assign(block_size, 0);
  block.record_size_ = record_size;
  block.capacity_ = (block_size - DataBlock::kHeaderSize) / record_size;
  block.number_ = number;
  return block;
}

std::span<const uint8_t> BlockEditor::Record(uint32_t slot) const {
  return {At(slot), record_size_};
}

void BlockEditor::Insert(uint32_t slot, std::span<const uint8_t> record) {
  // The ranges overlap, hence memmove. With 5 records and slot 2, three records shift to slots 3
  // to 5; at slot 5 nothing moves. `record` must not point into this block, as the shift would
  // change it first.
  std::memmove(At(slot + 1), At(slot), size_t{count_ - slot} * record_size_);
  std::memcpy(At(slot), record.data(), record_size_);
  ++count_;
}

void BlockEditor::Replace(uint32_t slot, std::span<const uint8_t> record) {
  std::memcpy(At(slot), record.data(), record_size_);
}

void BlockEditor::Remove(uint32_t slot) {
  // Needs slot < count_: at slot == count_ the unsigned length would wrap around.
  std::memmove(At(slot), At(slot + 1), size_t{count_ - slot - 1} * record_size_);
  --count_;
}

void BlockEditor::MoveTailTo(uint32_t from, BlockEditor& to) {
  const uint32_t moving = count_ - from;
  // `to` must be another block with room for all the moved records, as nothing checks it here.
  std::memcpy(to.At(to.count_), At(from), size_t{moving} * record_size_);
  to.count_ += moving;
  count_ = from;
}

std::vector<uint8_t> BlockEditor::Encode() const {
  std::vector<uint8_t> out = bytes_;
  DataBlock::EncodeHeader(next_, prev_, count_, record_size_,
                          std::span<uint8_t, DataBlock::kHeaderSize>(out.data(), 6));
  return out;
}

}  // namespace px
