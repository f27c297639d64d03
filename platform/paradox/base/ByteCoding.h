#pragma once

// Byte orders of the Paradox files. Header, block and .MB/.VAL structures are
// little-endian. Field data inside records (and the numbers in index entries)
// is big-endian with the sign bit inverted, so that comparing the stored bytes
// as unsigned strings orders the values, and all-zero bytes stay free to mean
// "blank" (null).

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace px {

inline uint16_t LoadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline int16_t LoadLeS16(const uint8_t* p) {
  return static_cast<int16_t>(LoadLe16(p));
}

inline uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t LoadBe16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t LoadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline bool AllZero(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

// Signed integers of 1..8 bytes: two's complement, big-endian, top bit flipped.
// The most negative value of a width encodes as all zeros, the blank value, so
// it cannot be stored; callers must refuse it before encoding.
inline int64_t DecodeFlippedInt(std::span<const uint8_t> in) {
  // Short and Long fields, in every record read: no loop for them.
  if (in.size() == 2) return static_cast<int16_t>(((in[0] << 8) | in[1]) ^ 0x8000);
  if (in.size() == 4) {
    const uint32_t be = (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) |
                        uint32_t{in[3]};
    return static_cast<int32_t>(be ^ 0x80000000u);
  }
  uint64_t raw = 0;
  for (uint8_t b : in) raw = (raw << 8) | b;
  const unsigned bits = static_cast<unsigned>(in.size() * 8);
  raw ^= uint64_t{1} << (bits - 1);
  if (bits < 64 && (raw >> (bits - 1)) & 1) raw |= ~uint64_t{0} << bits;  // sign-extend
  return static_cast<int64_t>(raw);
}

inline void EncodeFlippedInt(int64_t value, std::span<uint8_t> out) {
  const unsigned bits = static_cast<unsigned>(out.size() * 8);
  uint64_t raw = static_cast<uint64_t>(value) ^ (uint64_t{1} << (bits - 1));
  for (size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<uint8_t>(raw);
    raw >>= 8;
  }
}

// The block numbers and counts of index entries: 16 bits, big-endian, top bit
// flipped, read as unsigned so that block numbers above 32767 stay positive.
inline uint16_t DecodeIndexNumber(const uint8_t* p) {
  return static_cast<uint16_t>(((p[0] << 8) | p[1]) ^ 0x8000);
}

// IEEE-754 doubles: big-endian; a value with the sign bit clear gets it set, a
// negative value has every bit inverted. Only a NaN pattern would encode as
// all zeros, so callers refuse non-finite values before encoding.
inline double DecodeFlippedDouble(std::span<const uint8_t, 8> in) {
  uint64_t raw = 0;
  for (uint8_t b : in) raw = (raw << 8) | b;
  raw = (raw >> 63) ? raw & ~(uint64_t{1} << 63) : ~raw;
  return std::bit_cast<double>(raw);
}

inline void EncodeFlippedDouble(double value, std::span<uint8_t, 8> out) {
  uint64_t raw = std::bit_cast<uint64_t>(value);
  raw = (raw >> 63) ? ~raw : raw | (uint64_t{1} << 63);
  for (size_t i = 8; i-- > 0;) {
    out[i] = static_cast<uint8_t>(raw);
    raw >>= 8;
  }
}

}  // namespace px
