#pragma once

#include <cstdint>
#include <string>

namespace px {

// A count, block number or offset inside one of the engine's messages. Short,
// because the messages are built from many of them.
inline std::string N(uint64_t n) { return std::to_string(n); }

// A header byte as the messages name it: "0x" and two hex digits.
inline std::string Hex(unsigned v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  out += kDigits[(v >> 4) & 0xF];
  out += kDigits[v & 0xF];
  return out;
}

}  // namespace px
