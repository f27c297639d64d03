#pragma once

#include <cstdint>
#include <span>

namespace px {

// CRC-32 (IEEE 802.3 polynomial, as zlib computes it), continuable: pass the
// previous result as `crc` to extend a checksum over several pieces.
uint32_t Crc32(std::span<const uint8_t> data, uint32_t crc = 0);

}  // namespace px
