#pragma once

#include <cstdint>
#include <vector>

namespace px {

// The stored bytes of one record and where they were found.
struct Record {
  std::vector<uint8_t> bytes;
  uint64_t ordinal = 0;  // position in key (chain) order, from 0
  uint16_t block = 0;    // data block holding it
  uint32_t slot = 0;     // position inside that block, from 0
};

}  // namespace px
