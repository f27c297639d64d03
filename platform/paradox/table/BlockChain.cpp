/*
 * Keeps block entries and packed first keys in two parallel lists, where one index means the same
 * block in both. Every insert, removal or reserve is therefore made on both, in the same place.
 */
#include "platform/paradox/table/BlockChain.h"

#include <iterator>

namespace px {

// operator[] returns a ChainBlock by value, which the C++20 concept accepts where the older
// iterator category asks for a real reference.
static_assert(std::random_access_iterator<BlockChain::const_iterator>);

namespace {

// Applied on storing and on reading, so the zeros kept for a block without records never come out
// as a key.
std::span<const uint8_t> KeyIfRecords(uint32_t record_count, std::span<const uint8_t> key) {
  return record_count > 0 ? key : std::span<const uint8_t>();
}

}  // namespace

ChainBlock BlockChain::operator[](size_t index) const {
  const Entry& e = blocks_[index];
  return {e.number, e.record_count, KeyIfRecords(e.record_count, first_keys_[index])};
}

void BlockChain::Append(uint16_t number, uint32_t record_count,
                        std::span<const uint8_t> first_key) {
  blocks_.push_back({number, record_count});
  first_keys_.Append(KeyIfRecords(record_count, first_key));
}

void BlockChain::InsertEmpty(size_t index, uint16_t number) {
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index), {number, 0});
  first_keys_.Insert(index, {});
}

void BlockChain::Erase(size_t index) {
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
  first_keys_.Erase(index);
}

void BlockChain::SetRecords(size_t index, uint32_t record_count,
                            std::span<const uint8_t> first_key) {
  blocks_[index].record_count = record_count;
  first_keys_.Set(index, KeyIfRecords(record_count, first_key));
}

void BlockChain::Reserve(size_t blocks) {
  blocks_.reserve(blocks);
  first_keys_.Reserve(blocks);
}

void BlockChain::Clear() {
  blocks_.clear();
  first_keys_.Clear();
}

}  // namespace px
