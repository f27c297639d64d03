#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/Env.h"
#include "platform/paradox/FieldType.h"
#include "platform/paradox/Status.h"

namespace px {

// One entry of a table header's field array, with where it sits in a record.
struct FieldDescriptor {
  FieldType type = FieldType::kAlpha;
  uint8_t size_byte = 0;      // as stored: length, or the decimals of a BCD field
  uint16_t length = 0;        // bytes in a record
  uint32_t offset = 0;        // from the start of a record
  std::string raw_name;       // in the table's code page, without the NUL
  uint16_t field_number = 0;  // the header's fieldNumbers entry (1..n for level < 4)
};

// The decoded .DB header. `raw` keeps every header byte so that a writer can
// copy what it does not interpret; the other members are views of it.
struct TableHeader {
  // Parses `bytes` (the first bytes of the file, at least the header) of a file
  // of `file_size` bytes. Fails with kNotATable or kCorrupt naming `path`.
  static StatusOr<TableHeader> Parse(std::span<const uint8_t> bytes, uint64_t file_size,
                                     const std::string& path);

  // Bytes a caller must read before Parse can succeed: the header size field
  // sits at offset 2, so give at least kMinimumBytes and then this many.
  static constexpr size_t kMinimumBytes = 0x58;
  static size_t DeclaredSize(std::span<const uint8_t> first_bytes);
  // Reads the header's bytes from the start of a file of `file_size` bytes:
  // the fixed part, then as much as its size field declares (never more
  // than the file holds). Fewer bytes only for a file shorter than that.
  static Status ReadBytes(File& file, uint64_t file_size, std::vector<uint8_t>* bytes);

  bool keyed() const { return file_type == 0; }
  bool encrypted() const { return encryption_key != 0; }
  uint32_t records_per_block() const { return (block_size - 6) / record_size; }
  uint64_t BlockOffset(uint32_t block_number) const {
    return header_size + uint64_t{block_number - 1} * block_size;
  }

  std::vector<uint8_t> raw;

  uint16_t record_size = 0;      // 0x00
  uint16_t header_size = 0;      // 0x02
  uint8_t file_type = 0;         // 0x04: 0 keyed, 2 unkeyed
  uint32_t block_size = 0;       // 0x05 × 1024
  uint32_t num_records = 0;      // 0x06
  uint16_t used_blocks = 0;      // 0x0A: blocks in the chain
  uint16_t file_blocks = 0;      // 0x0C: blocks in the file, free ones included
  uint16_t first_block = 0;      // 0x0E
  uint16_t last_block = 0;       // 0x10
  uint8_t modified_flags1 = 0;   // 0x14
  uint16_t key_field_count = 0;  // 0x23
  uint8_t sort_order_id = 0;     // 0x29
  uint8_t modified_flags2 = 0;   // 0x2A
  uint8_t change_count1 = 0;     // 0x2D
  uint8_t change_count2 = 0;     // 0x2E: the .VAL file's byte 0 follows it
  bool write_protected = false;  // 0x38
  uint8_t version_id = 0;        // 0x39
  TableLevel level = TableLevel::k7;
  uint32_t auto_increment = 0;    // 0x49
  uint16_t first_free_block = 0;  // 0x4D
  uint32_t encryption_key = 0;    // 0x25 (level 3.x) or 0x5C (level 4 and later)
  uint16_t code_page = 437;       // 0x6A; level 3.x tables carry none and get 437
  bool code_page_in_header = false;
  std::string sort_order_name;  // language driver name; empty before level 4
  std::string raw_table_name;   // the name the file had when it was created
  std::vector<FieldDescriptor> fields;
};

}  // namespace px
