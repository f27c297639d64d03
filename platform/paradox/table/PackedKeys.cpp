/*
 * Turns a key's index into a byte offset in the shared buffer and edits the bytes there; an empty
 * key is written out as zeros.
 */
#include "platform/paradox/table/PackedKeys.h"

#include <algorithm>
#include <cassert>

namespace px {

void PackedKeys::Append(std::span<const uint8_t> key) {
  assert(key.empty() || key.size() == length_);
  if (key.empty()) {
    bytes_.resize(bytes_.size() + length_, 0);
  } else {
    bytes_.insert(bytes_.end(), key.begin(), key.end());
  }
}

// With 4-byte keys, index 2 starts at byte 8. An index equal to the number of keys appends.
void PackedKeys::Insert(size_t index, std::span<const uint8_t> key) {
  assert(key.empty() || key.size() == length_);
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(index * length_);
  if (key.empty()) {
    bytes_.insert(at, length_, 0);
  } else {
    bytes_.insert(at, key.begin(), key.end());
  }
}

// Overwrites in place, so other keys keep their index and nothing is reallocated.
void PackedKeys::Set(size_t index, std::span<const uint8_t> key) {
  assert(key.empty() || key.size() == length_);
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(index * length_);
  if (key.empty()) {
    std::fill(at, at + static_cast<std::ptrdiff_t>(length_), uint8_t{0});
  } else {
    std::copy(key.begin(), key.end(), at);
  }
}

// Later keys move down by one index.
void PackedKeys::Erase(size_t index) {
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(index * length_);
  bytes_.erase(at, at + static_cast<std::ptrdiff_t>(length_));
}

}  // namespace px
