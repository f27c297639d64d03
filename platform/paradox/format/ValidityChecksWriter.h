#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/format/TableHeader.h"

namespace px {

// The checks of one field: a required flag and a default value.
struct ValidityCheckEntry {
  size_t field = 0;  // 0-based
  bool required = false;
  std::vector<uint8_t> default_value;  // the field's stored bytes; empty: none
};

// What a level 4+ .VAL file repeats of its table, and the entries.
struct ValidityChecksContent {
  uint8_t change_count = 0;  // the table's 0x2E: a .VAL with another one is stale
  uint8_t version_id = 0;    // the table's 0x39
  uint32_t update_time = 0;  // the table's 0x60
  uint16_t key_field_count = 0;
  std::vector<FieldDescriptor> fields;      // type, size byte, field number, raw name
  std::string raw_table_name;               // as the table's own name area holds it
  std::vector<ValidityCheckEntry> entries;  // ascending by field
};

// The bytes of the .VAL file for `content`, laid out as BDE writes level 4,
// 5 and 7 files: a 0x35-byte header, the entries, then a footer that
// describes the table's fields (see docs/creating-tables.md).
std::vector<uint8_t> EncodeValidityChecks(const ValidityChecksContent& content);

}  // namespace px
