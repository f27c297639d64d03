#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/paradox/table/ByIndexIterator.h"
#include "platform/paradox/table/PackedKeys.h"

namespace px {

// One entry of the lowest index level: the data block it stands for. The
// key is a view into the leaves it came from.
struct IndexLeafEntry {
  std::span<const uint8_t> key;  // the block's first key, as stored
  uint16_t data_block = 0;
  uint32_t record_count = 0;
};

// The lowest level of a primary index in key order, one entry per data
// block: its number, its count and its key, with the keys in one buffer.
class IndexLeaves {
 public:
  using const_iterator = ByIndexIterator<IndexLeaves, IndexLeafEntry>;

  explicit IndexLeaves(size_t key_length = 0) : keys_(key_length) {}

  size_t key_length() const { return keys_.length(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  IndexLeafEntry operator[](size_t index) const {
    return {keys_[index], entries_[index].data_block, entries_[index].record_count};
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // `key` is key_length() bytes.
  void Append(std::span<const uint8_t> key, uint16_t data_block, uint32_t record_count) {
    entries_.push_back({data_block, record_count});
    keys_.Append(key);
  }
  void Reserve(size_t entries) {
    entries_.reserve(entries);
    keys_.Reserve(entries);
  }

 private:
  struct Entry {
    uint16_t data_block = 0;
    uint32_t record_count = 0;
  };

  std::vector<Entry> entries_;
  PackedKeys keys_;
};

}  // namespace px
