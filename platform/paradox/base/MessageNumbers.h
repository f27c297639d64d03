#pragma once

#include <cstdint>
#include <string>

namespace px {

// A count, block number or offset as one of the engine's messages writes it:
// plain decimal digits, no grouping, whatever the locale.
inline std::string NumberText(uint64_t number) {
  return std::to_string(number);
}

// A header byte as the messages name it: "0x" and two hex digits.
inline std::string Hex(unsigned byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  out += kDigits[(byte >> 4) & 0xF];
  out += kDigits[byte & 0xF];
  return out;
}

}  // namespace px
