#pragma once

#include <cstdint>
#include <string_view>

namespace px {

// The type codes stored in a table header's field array.
enum class FieldType : uint8_t {
  kAlpha = 0x01,
  kDate = 0x02,
  kShort = 0x03,
  kLong = 0x04,
  kCurrency = 0x05,
  kNumber = 0x06,
  kLogical = 0x09,
  kMemo = 0x0C,
  kBlob = 0x0D,
  kFormattedMemo = 0x0E,
  kOle = 0x0F,
  kGraphic = 0x10,
  kTime = 0x14,
  kTimestamp = 0x15,
  kAutoIncrement = 0x16,
  kBcd = 0x17,
  kBytes = 0x18,
};

// Table levels by the file version byte (header 0x39).
enum class TableLevel : uint8_t { k3_0, k3_5, k4, k5, k7 };

// A header byte may hold anything; these say whether we know it.
bool IsKnownFieldType(uint8_t code);
bool LevelFromVersionByte(uint8_t version_id, TableLevel* level);
std::string_view LevelName(TableLevel level);  // "3.0", "3.5", "4", "5", "7"

// Whether a table of `level` may hold the type: BLOBs came with level 4, the
// Long/Time/Timestamp/Logical/Autoincrement/BCD/Bytes types with level 5.
bool FieldTypeAllowedAt(FieldType type, TableLevel level);

// Whether the size byte of the field array is possible for the type. For BCD
// the byte is the number of decimals, not a length.
bool FieldSizeValid(FieldType type, uint8_t size_byte);

// Bytes the field takes in a record (BCD is always 17).
uint16_t StoredFieldLength(FieldType type, uint8_t size_byte);

bool IsBlobType(FieldType type);      // M, B, F, O, G: leader + .MB reference
bool IsTextBlobType(FieldType type);  // M, F

char FieldTypeLetter(FieldType type);            // A D S I $ N L M B F O G T @ + # Y
std::string_view FieldTypeName(FieldType type);  // German display name

}  // namespace px
