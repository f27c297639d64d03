#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/format/FieldType.h"
#include "platform/paradox/format/FieldValue.h"

namespace px {

// One field of a table to be created.
struct FieldDefinition {
  std::string name;  // UTF-8
  FieldType type = FieldType::kAlpha;
  // The size byte of the header: characters of an Alpha field, bytes of a
  // Bytes field, bytes a BLOB field takes in the record (leader + 10), the
  // decimals of a BCD field. Types of one size may leave it 0.
  uint8_t size = 0;
  bool required = false;     // kept in the .VAL
  FieldValue default_value;  // kept in the .VAL; null: none
};

// A table to be created: what its header, .PX and .VAL will say.
struct TableSpec {
  TableLevel level = TableLevel::k7;  // 4, 5 or 7
  uint32_t block_size_kib = 2;        // 1, 2, 4, 8, 16 or 32
  // Language driver (ascii, DBWINUS0, ANSIINTL, ANSII850, intl, intl850 ...):
  // gives the sort-order byte, the sort order of Alpha keys and, unless
  // `code_page` says otherwise, the code page.
  std::string language_driver = "DBWINUS0";
  int code_page = 0;  // 0: the driver's own
  std::vector<FieldDefinition> fields;
  size_t key_field_count = 0;  // leading fields that form the key; 0: no key
  std::string password;        // UTF-8; empty: not encrypted
  // Block size of the .PX; 0: 2 KiB as BDE writes them, more when a key is
  // too long for two entries in a block.
  uint32_t index_block_size_kib = 0;
  // The header's update time, echoed by the .VAL; 0: now.
  uint32_t update_time = 0;
};

}  // namespace px
