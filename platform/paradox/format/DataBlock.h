#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/paradox/base/Status.h"

namespace px {

// The 6-byte header at the start of every block of a .DB, .PX or .Xnn file.
struct DataBlock {
  static constexpr size_t kHeaderSize = 6;

  // Decodes and checks the header of block `block_number` (for messages) of
  // `path`. `present_bytes` is how much of the block the file holds: a file may
  // end inside its last block, but not before that block's last record.
  static StatusOr<DataBlock> Parse(std::span<const uint8_t> header_bytes, uint32_t record_size,
                                   uint32_t block_size, uint64_t present_bytes,
                                   uint32_t block_number, const std::string& path);

  // The last-record offset for `count` records: (count - 1) × record_size;
  // -record_size marks an empty block.
  static int16_t LastRecordOffset(uint32_t count, uint32_t record_size) {
    return static_cast<int16_t>((static_cast<int32_t>(count) - 1) *
                                static_cast<int32_t>(record_size));
  }
  static void EncodeHeader(uint16_t next, uint16_t prev, uint32_t count, uint32_t record_size,
                           std::span<uint8_t, kHeaderSize> out);

  uint16_t next = 0;  // next block of the chain, 0 for the last
  uint16_t prev = 0;  // previous block of the chain, 0 for the first
  int16_t last_record_offset = 0;
  uint32_t record_count = 0;
};

}  // namespace px
