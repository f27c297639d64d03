#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

// The header of a primary index (.PX): the fixed part every Paradox file has,
// then one type and size byte per key field, a run-time pointer and the
// table name area. Every reader and writer of a .PX goes through this codec,
// so the layout is written down once.
//
// Decode never fails: it takes the fields as they are, so that the checker
// can report what is wrong with them. Validate says whether a header can be
// used with its table; a reader of the tree adds ValidateTree.
struct IndexHeader {
  // Bytes of the fixed part; files shorter than this have no header.
  static constexpr size_t kFixedSize = fixed_header::kSize;
  static constexpr uint8_t kFileType = 1;
  // An entry is its key and three flipped 16-bit numbers: child block,
  // records below, 0.
  static constexpr size_t kEntryTail = 6;
  // Two levels index 43 000 records; a deeper tree than this is damage, and
  // the bound keeps a walk's recursion shallow whatever the header claims.
  static constexpr uint8_t kMaxLevels = 16;
  static constexpr uint32_t kMaxBlockSize = 32 * 1024;
  // The header size of every index we build, as BDE's.
  static constexpr uint16_t kNewHeaderSize = 2048;
  // Where the sync counter sits, for a caller that reads only that byte.
  static constexpr uint64_t kSyncCounterOffset = 0x2C;

  struct KeyField {
    uint8_t type = 0;       // the FieldType code
    uint8_t size_byte = 0;  // as in the table's field array
    bool operator==(const KeyField&) const = default;
  };

  // Reads the header's bytes from the start of a file of `file_size` bytes:
  // the fixed part, and all of the header when its size field fits the
  // file. Fewer bytes only when the file is shorter than the fixed part.
  static Status ReadBytes(File& file, uint64_t file_size, std::vector<uint8_t>* bytes);
  // The fields of `bytes` (missing bytes read as zeros); key fields as far
  // as `bytes` holds them. `raw` keeps the bytes.
  static IndexHeader Decode(std::span<const uint8_t> bytes);
  // A header for a new index of `key_fields` in a table of `version_id`:
  // the values BDE writes into the indexes it builds, `raw_table_name` in
  // the name area. Blocks, counts and tree are the builder's to fill in.
  static IndexHeader New(std::span<const FieldDescriptor> key_fields, uint8_t version_id,
                         std::string_view raw_table_name);
  // 0x12 of a new index: equal to the table's in one never filled, one
  // more in a filled one. Its meaning is unknown (docs/creating-tables.md).
  static uint16_t NewUnknown12(bool filled);

  // kCorrupt when the header cannot be used with table `db` in a file of
  // `file_size` bytes: too short, not a primary index, a block size, key
  // fields, header size or entry length that do not fit. The message is
  // the checker's "Der Kopf des Primärindex 'PATH' passt nicht: …".
  Status Validate(const TableHeader& db, uint64_t file_size, const std::string& path) const;
  // What a reader of the tree needs beyond Validate: every block the header
  // names is in the file, and the tree is not absurdly deep. The checker
  // reports these as findings of their own and reads on.
  Status ValidateTree(uint64_t file_size, const std::string& path) const;
  // Why `levels` is implausible; nullopt when it is not.
  std::optional<std::string> ImplausibleLevels() const;

  // `raw` (grown to header_size when shorter) with every field written over
  // it; the bytes it does not interpret stay as they were.
  std::vector<uint8_t> Encode() const;

  // Blocks the file holds after the header; a partial last block counts.
  uint64_t BlocksInFile(uint64_t file_size) const;
  uint64_t BlockOffset(uint16_t number) const {
    return header_size + uint64_t{number - 1u} * block_size;
  }

  std::vector<uint8_t> raw;

  uint16_t record_size = 0;          // 0x00: key length + kEntryTail
  uint16_t header_size = 0;          // 0x02
  uint8_t file_type = 0;             // 0x04
  uint32_t block_size = 0;           // 0x05 × 1024
  uint32_t entry_count = 0;          // 0x06: entries on every level
  uint16_t used_blocks = 0;          // 0x0A: blocks in the chain
  uint16_t file_blocks = 0;          // 0x0C: blocks in the file, free ones included
  uint16_t first_block = 0;          // 0x0E
  uint16_t last_block = 0;           // 0x10
  uint16_t unknown12 = 0;            // 0x12
  uint8_t modified_flags1 = 0;       // 0x14: non-zero asks for a rebuild
  uint16_t root_block = 0;           // 0x1E
  uint8_t levels = 0;                // 0x20: 0 for an index without a tree
  uint16_t key_field_count = 0;      // 0x21
  uint32_t encryption_key = 0;       // 0x25: of the .PX's own blocks
  uint8_t sort_order_id = 0;         // 0x29
  uint8_t modified_flags2 = 0;       // 0x2A: non-zero asks for a rebuild
  uint8_t sync_counter = 0;          // 0x2C: moves with the table's change counter
  uint8_t version_id = 0;            // 0x39
  uint16_t max_blocks = 0;           // 0x3A: equal to file_blocks in BDE's files
  uint32_t modification_count = 0;   // 0x49
  uint16_t first_free_block = 0;     // 0x4D
  uint16_t used_header_bytes = 0;    // 0x51: up to the end of the name area
  std::vector<KeyField> key_fields;  // from 0x58
};

}  // namespace px
