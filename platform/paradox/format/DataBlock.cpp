#include "platform/paradox/format/DataBlock.h"

#include "platform/paradox/base/ByteCoding.h"

namespace px {

StatusOr<DataBlock> DataBlock::Parse(std::span<const uint8_t> header_bytes, uint32_t record_size,
                                     uint32_t block_size, uint64_t present_bytes,
                                     uint32_t block_number, const std::string& path) {
  // Opening a table parses every block of its chain; the message is made
  // only for a damaged one.
  const auto damaged = [&](const std::string& why) {
    return Status(StatusCode::kCorrupt, "Block " + std::to_string(block_number) + " der Datei '" +
                                            path + "' ist beschädigt: " + why);
  };
  if (header_bytes.size() < kHeaderSize || present_bytes < kHeaderSize) {
    return damaged("die Datei endet vor dem Block.");
  }
  DataBlock block;
  block.next = LoadLe16(header_bytes.data());
  block.prev = LoadLe16(header_bytes.data() + 2);
  block.last_record_offset = LoadLeS16(header_bytes.data() + 4);
  const int32_t offset = block.last_record_offset;
  const int32_t size = static_cast<int32_t>(record_size);
  if (offset == -size) {
    block.record_count = 0;
    return block;
  }
  if (offset < 0 || offset % size != 0) {
    return damaged("der Versatz des letzten Datensatzes (" + std::to_string(offset) +
                   ") ist kein Vielfaches der Datensatzlänge " + std::to_string(size) + ".");
  }
  block.record_count = static_cast<uint32_t>(offset / size) + 1;
  const uint64_t used = kHeaderSize + uint64_t{block.record_count} * record_size;
  if (used > block_size) {
    return damaged(std::to_string(block.record_count) + " Datensätze passen nicht in den Block.");
  }
  if (used > present_bytes) {
    return damaged("die Datei endet vor dem letzten Datensatz des Blocks.");
  }
  return block;
}

void DataBlock::EncodeHeader(uint16_t next, uint16_t prev, uint32_t count, uint32_t record_size,
                             std::span<uint8_t, kHeaderSize> out) {
  StoreLe16(out.data(), next);
  StoreLe16(out.data() + 2, prev);
  StoreLe16(out.data() + 4, static_cast<uint16_t>(LastRecordOffset(count, record_size)));
}

}  // namespace px
