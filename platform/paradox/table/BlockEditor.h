#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"

namespace px {

// One data block in memory, decrypted, while a post changes it. Records stay
// contiguous from byte 6 as the format demands; the bytes after the last
// record are kept as they were (BDE leaves old bytes there), so a block that
// loses a record keeps a stale copy of it behind the end, as BDE's do.
class BlockEditor {
 public:
  // `bytes` is the whole block (padded with zeros when the file ends inside
  // it). kCorrupt naming `path` when its header does not fit.
  static StatusOr<BlockEditor> Parse(std::vector<uint8_t> bytes, uint32_t record_size,
                                     uint16_t number, const std::string& path);
  // A new empty block of zeros.
  static BlockEditor Fresh(uint32_t block_size, uint32_t record_size, uint16_t number);

  uint16_t number() const { return number_; }
  uint16_t next() const { return next_; }
  uint16_t prev() const { return prev_; }
  void set_next(uint16_t next) { next_ = next; }
  void set_prev(uint16_t prev) { prev_ = prev; }

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  bool full() const { return count_ >= capacity_; }
  uint32_t record_size() const { return record_size_; }

  std::span<const uint8_t> Record(uint32_t slot) const;
  // The caller keeps slot <= count() and, for Insert, !full().
  void Insert(uint32_t slot, std::span<const uint8_t> record);
  void Replace(uint32_t slot, std::span<const uint8_t> record);
  void Remove(uint32_t slot);
  // Appends the records [from, count()) to `to` and drops them here.
  void MoveTailTo(uint32_t from, BlockEditor& to);
  void Clear() { count_ = 0; }

  // The block as it goes to the file, header included (not encrypted).
  std::vector<uint8_t> Encode() const;

 private:
  uint8_t* At(uint32_t slot) { return bytes_.data() + 6 + size_t{slot} * record_size_; }
  const uint8_t* At(uint32_t slot) const { return bytes_.data() + 6 + size_t{slot} * record_size_; }

  std::vector<uint8_t> bytes_;
  uint32_t record_size_ = 0;
  uint32_t capacity_ = 0;
  uint16_t number_ = 0;
  uint16_t next_ = 0;
  uint16_t prev_ = 0;
  uint32_t count_ = 0;
};

}  // namespace px
