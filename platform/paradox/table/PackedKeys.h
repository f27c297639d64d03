#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace px {

// Keys of one length, back to back in one buffer. A table's chain and its
// index keep a key for every data block; a heap block of its own for each
// would cost about as much again as the keys.
//
// A key handed in must be length() bytes, or empty for a key of zeros, and
// must not be a view into these keys (adding one may move them).
class PackedKeys {
 public:
  explicit PackedKeys(size_t length = 0) : length_(length) {}

  size_t length() const { return length_; }
  // Empty when the keys have no bytes.
  std::span<const uint8_t> operator[](size_t index) const {
    return {bytes_.data() + index * length_, length_};
  }

  void Append(std::span<const uint8_t> key);
  void Insert(size_t index, std::span<const uint8_t> key);
  void Set(size_t index, std::span<const uint8_t> key);
  void Erase(size_t index);
  void Reserve(size_t count) { bytes_.reserve(count * length_); }
  void Clear() { bytes_.clear(); }

 private:
  size_t length_;
  std::vector<uint8_t> bytes_;
};

}  // namespace px
