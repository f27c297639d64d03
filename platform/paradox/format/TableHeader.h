#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/FieldType.h"
#include "platform/paradox/format/FixedHeaderLayout.h"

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

// The .DB header, and the one place that knows where each of its fields sits.
//
//   Decode    bytes → fields: takes what the bytes hold and judges nothing;
//   Validate  the refusals of a header no reader may trust;
//   Encode    fields → bytes, over the bytes the header was decoded from, so
//             that whatever the fields do not describe stays as it was.
//
// `raw` keeps every header byte; the other members are views of it until a
// writer changes them and encodes the header again.
struct TableHeader {
  // Decodes `bytes` (the first bytes of the file, the header at least).
  // Never fails: a part the bytes do not hold stays empty, and `extent` says
  // so for Validate.
  static TableHeader Decode(std::span<const uint8_t> bytes);

  // For a file of `file_size` bytes at `path`: kNotATable or kCorrupt with a
  // German message naming the file, Ok when the header can be trusted.
  // ValidateLayout judges only the header's own structure (what a record
  // looks like and where the parts of the header lie); Validate then also
  // the block counts and block numbers against the file. Both expect the
  // header as Decode made it.
  Status Validate(uint64_t file_size, const std::string& path) const;
  Status ValidateLayout(uint64_t file_size, const std::string& path) const;

  // The header's bytes (header_size of them): `raw` with every field written
  // over it. For a header that Decode made and nobody changed, `raw` again.
  std::vector<uint8_t> Encode() const;

  // Decode, then Validate.
  static StatusOr<TableHeader> Parse(std::span<const uint8_t> bytes, uint64_t file_size,
                                     const std::string& path);

  // Lays out the variable part of a new level 4+ header from `fields`,
  // `raw_table_name` and `sort_order_name`: sets header_size (in the steps
  // BDE writes), real_header_size, high_field_id and the positions of the
  // field numbers and of the sort order name. False when it would outgrow
  // the largest header.
  bool PlaceVariablePart();

  // Whether `fixed_part` (the first kMinimumBytes of the file, read again)
  // still shows the state this header was read in: record and block counts,
  // chain ends, change counters, the next autoincrement value and the free
  // list. Another program's post changes one of them.
  bool UnchangedIn(std::span<const uint8_t> fixed_part) const;

  // Bytes a caller must read before Decode finds the header size: the fixed
  // part common to every Paradox file.
  static constexpr size_t kMinimumBytes = fixed_header::kSize;
  // Where the fields sit that messages name by their offset, so that a
  // reader of the message can find the byte.
  static constexpr size_t kFileBlocksAt = fixed_header::kFileBlocks;
  static constexpr size_t kModifiedFlags1At = fixed_header::kModifiedFlags1;
  static constexpr size_t kModifiedFlags2At = fixed_header::kModifiedFlags2;
  static constexpr size_t kChangeCount1At = 0x2D;
  static constexpr size_t kChangeCount2At = 0x2E;
  static constexpr size_t kMaxBlocksAt = fixed_header::kMaxBlocks;
  static constexpr size_t kMaxFields = 255;
  static size_t DeclaredSize(std::span<const uint8_t> first_bytes);
  // Reads the header's bytes from the start of a file of `file_size` bytes:
  // the fixed part, then as much as its size field declares (never more
  // than the file holds). Fewer bytes only for a file shorter than that.
  static Status ReadBytes(File& file, uint64_t file_size, std::vector<uint8_t>* bytes);
  // The same bytes among `start`, the file's first bytes as read up to its
  // end or beyond 64 KiB (more than any header declares).
  static std::span<const uint8_t> BytesAmong(std::span<const uint8_t> start);
  // Bytes of the area that keeps the table's file name, here and again in
  // the .PX header and the .VAL footer.
  static constexpr size_t kLevel7TableNameArea = 261;
  static constexpr size_t kOlderTableNameArea = 79;
  static constexpr size_t TableNameArea(TableLevel level) {
    return level == TableLevel::k7 ? kLevel7TableNameArea : kOlderTableNameArea;
  }
  // For the companions, which know their table only by its version byte;
  // a byte of no known level counts as an older one.
  static size_t TableNameAreaOfVersion(uint8_t version_id) {
    TableLevel level = TableLevel::k3_0;  // stays so for a byte of no known level
    LevelFromVersionByte(version_id, &level);
    return TableNameArea(level);
  }

  bool keyed() const { return file_type == 0; }
  bool encrypted() const { return encryption_key != 0; }
  uint32_t records_per_block() const { return (block_size - 6) / record_size; }
  uint64_t BlockOffset(uint32_t block_number) const {
    return header_size + uint64_t{block_number - 1} * block_size;
  }

  std::vector<uint8_t> raw;

  uint16_t record_size = 0;
  uint16_t header_size = 0;
  uint8_t file_type = 0;  // 0 keyed, 2 unkeyed
  uint32_t block_size = 0;
  uint32_t num_records = 0;
  uint16_t used_blocks = 0;  // blocks in the chain
  uint16_t file_blocks = 0;  // blocks in the file, free ones included
  uint16_t first_block = 0;
  uint16_t last_block = 0;
  uint16_t unknown_12 = 0;  // a small counter of unknown meaning
  uint8_t modified_flags1 = 0;
  uint16_t key_field_count = 0;
  uint32_t encryption_marker = 0;  // level 4 and later; level 3.x keeps the key there
  uint8_t sort_order_id = 0;
  uint8_t modified_flags2 = 0;
  uint8_t change_count1 = 0;
  uint8_t change_count2 = 0;  // the .VAL file's byte 0 follows it
  bool write_protected = false;
  uint8_t version_id = 0;
  TableLevel level = TableLevel::k7;
  uint16_t max_blocks = 0;  // the block count again, in every table BDE wrote
  uint16_t unknown_3e = 0;
  uint32_t auto_increment = 0;
  uint16_t first_free_block = 0;
  uint8_t index_update_required = 0;  // non-zero: the table must be rebuilt
  uint16_t real_header_size = 0;      // header bytes in use
  uint8_t unknown_56 = 0;

  // The data header, level 4 and later.
  uint16_t version_word = 0;        // 0x0100 + version_id
  uint16_t version_word_again = 0;  // the same
  uint32_t encryption_key = 0;      // also level 3.x, where it sits elsewhere
  uint32_t update_time = 0;
  uint16_t high_field_id = 0;       // number of fields + 1
  uint16_t field_numbers_from = 0;  // where the field numbers start, after the fixed part
  uint16_t code_page = 437;         // level 3.x tables carry none and get 437
  bool code_page_in_header = false;
  uint16_t unknown_6c = 0;
  uint16_t sort_order_name_from = 0;  // where the sort order name starts, after the fixed part
  uint16_t change_count4 = 0;

  std::string sort_order_name;  // language driver name; empty before level 4
  std::string raw_table_name;   // the name the file had when it was created
  std::vector<FieldDescriptor> fields;

  // What Decode found of the header, for Validate to judge.
  struct Extent {
    size_t bytes_given = 0;        // bytes handed to Decode
    uint16_t field_count = 0;      // as stored
    bool descriptors = false;      // field array, name pointers and table name inside the header
    size_t field_names = 0;        // field names that end inside the header
    bool field_numbers = false;    // level 4+: inside the header
    bool sort_order_name = false;  // level 4+: ends inside the header
  } extent;
};

}  // namespace px
