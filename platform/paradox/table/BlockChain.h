#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/paradox/table/ByIndexIterator.h"
#include "platform/paradox/table/PackedKeys.h"

namespace px {

// One block of a table's chain as the open table knows it. The key is a
// view into the chain, valid until the chain changes.
struct ChainBlock {
  uint16_t number = 0;
  uint32_t record_count = 0;
  // Key bytes of the first record; empty for a block without records and in
  // a table without key.
  std::span<const uint8_t> first_key;
};

// A table's data blocks in chain (record) order with their record counts
// and first keys. A table of a million records has some 30 000 blocks, so
// a block costs eight bytes and its key here, and no heap block of its own.
class BlockChain {
 public:
  using const_iterator = ByIndexIterator<BlockChain, ChainBlock>;

  explicit BlockChain(size_t key_length = 0) : first_keys_(key_length) {}

  size_t key_length() const { return first_keys_.length(); }
  size_t size() const { return blocks_.size(); }
  bool empty() const { return blocks_.empty(); }
  ChainBlock operator[](size_t index) const;
  // The parts of operator[] that reading a record needs, without the key.
  uint16_t number(size_t index) const { return blocks_[index].number; }
  uint32_t record_count(size_t index) const { return blocks_[index].record_count; }
  ChainBlock back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // A first key is key_length() bytes; it is kept only while the block
  // holds records, and must not be a view into this chain.
  void Append(uint16_t number, uint32_t record_count, std::span<const uint8_t> first_key);
  // Puts an empty block at `index`.
  void InsertEmpty(size_t index, uint16_t number);
  void Erase(size_t index);
  void SetNumber(size_t index, uint16_t number) { blocks_[index].number = number; }
  void SetRecords(size_t index, uint32_t record_count, std::span<const uint8_t> first_key);
  void Reserve(size_t blocks);
  void Clear();

 private:
  struct Entry {
    uint16_t number = 0;
    uint32_t record_count = 0;
  };

  std::vector<Entry> blocks_;
  PackedKeys first_keys_;  // zeros for blocks without records
};

}  // namespace px
