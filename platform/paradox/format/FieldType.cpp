/*
 * Answers questions about the type codes, size bytes and version bytes of a Paradox table header
 * with stateless switch tables. Raw bytes enter through IsKnownFieldType and LevelFromVersionByte,
 * which accept any value; the other functions work on the two enums. Their switches have no
 * default label, so a compiler with switch warnings can point at a type that was added to the enum
 * and forgotten here. A value cast from an unlisted code falls out of such a switch to the false
 * or "?" behind it.
 */
#include "platform/paradox/format/FieldType.h"

namespace px {

// Takes the raw byte because it need not be an enumerator yet. The labels have to match the values
// of FieldType; codes in its gaps, such as 0x07 or 0x11, give false.
bool IsKnownFieldType(uint8_t code) {
  switch (code) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x09:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
      return true;
    default:
      return false;
  }
}

// Several version bytes share a level, 0x05 to 0x09 all giving k4, so the byte cannot be recovered
// from the level. On false *level stays untouched, so the result has to be looked at before the
// level is used.
bool LevelFromVersionByte(uint8_t version_id, TableLevel* level) {
  if (version_id == 0x03) {
    *level = TableLevel::k3_0;
  } else if (version_id == 0x04) {
    *level = TableLevel::k3_5;
  } else if (version_id >= 0x05 && version_id <= 0x09) {
    *level = TableLevel::k4;
  } else if (version_id == 0x0A || version_id == 0x0B) {
    *level = TableLevel::k5;
  } else if (version_id == 0x0C) {
    *level = TableLevel::k7;
  } else {
    return false;
  }
  return true;
}

std::string_view LevelName(TableLevel level) {
  switch (level) {
    case TableLevel::k3_0:
      return "3.0";
    case TableLevel::k3_5:
      return "3.5";
    case TableLevel::k4:
      return "4";
    case TableLevel::k5:
      return "5";
    case TableLevel::k7:
      return "7";
  }
  return "?";
}

bool FieldTypeAllowedAt(FieldType type, TableLevel level) {
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kDate:
    case FieldType::kShort:
    case FieldType::kCurrency:
    case FieldType::kNumber:
      return true;
    case FieldType::kMemo:
    case FieldType::kBlob:
    case FieldType::kFormattedMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      // Relies on TableLevel being declared in ascending order: k3_5 is 1 and k4 is 2, so a memo
      // is refused at 3.5 and allowed from 4 on. Reordering the enum would change these answers.
      return level >= TableLevel::k4;
    case FieldType::kLong:
    case FieldType::kLogical:
    case FieldType::kTime:
    case FieldType::kTimestamp:
    case FieldType::kAutoIncrement:
    case FieldType::kBcd:
    case FieldType::kBytes:
      return level >= TableLevel::k5;
  }
  return false;
}

bool FieldSizeValid(FieldType type, uint8_t size_byte) {
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kBytes:
      // No upper check is needed, as the byte itself ends at 255; a length of zero is refused.
      return size_byte >= 1;
    case FieldType::kShort:
      return size_byte == 2;
    case FieldType::kDate:
    case FieldType::kLong:
    case FieldType::kTime:
    case FieldType::kAutoIncrement:
      return size_byte == 4;
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      return size_byte == 8;
    case FieldType::kLogical:
      return size_byte == 1;
    case FieldType::kMemo:
      return size_byte >= 11;  // a memo keeps at least one byte in the record
    case FieldType::kFormattedMemo:
    case FieldType::kBlob:
    case FieldType::kOle:
    case FieldType::kGraphic:
      // One less than for a memo: all 10 bytes may be the reference, with no leader byte in the
      // record. The formatted memo belongs here although IsTextBlobType groups it with the memo.
      return size_byte >= 10;
    case FieldType::kBcd:
      // Zero decimals is a valid BCD field, so there is no lower bound.
      return size_byte <= 32;
  }
  return false;
}

// An Alpha field with size byte 20 takes 20 bytes, a BCD field with size byte 4 takes 17. The size
// byte is not checked here; that is FieldSizeValid's part.
uint16_t StoredFieldLength(FieldType type, uint8_t size_byte) {
  return type == FieldType::kBcd ? 17 : size_byte;
}

bool IsBlobType(FieldType type) {
  return type == FieldType::kMemo || type == FieldType::kBlob ||
         type == FieldType::kFormattedMemo || type == FieldType::kOle ||
         type == FieldType::kGraphic;
}

bool IsTextBlobType(FieldType type) {
  return type == FieldType::kMemo || type == FieldType::kFormattedMemo;
}

// Each type has a letter of its own: L is Logical, so Long is I, and B is the BLOB, so Bytes is Y.
char FieldTypeLetter(FieldType type) {
  switch (type) {
    case FieldType::kAlpha:
      return 'A';
    case FieldType::kDate:
      return 'D';
    case FieldType::kShort:
      return 'S';
    case FieldType::kLong:
      return 'I';
    case FieldType::kCurrency:
      return '$';
    case FieldType::kNumber:
      return 'N';
    case FieldType::kLogical:
      return 'L';
    case FieldType::kMemo:
      return 'M';
    case FieldType::kBlob:
      return 'B';
    case FieldType::kFormattedMemo:
      return 'F';
    case FieldType::kOle:
      return 'O';
    case FieldType::kGraphic:
      return 'G';
    case FieldType::kTime:
      return 'T';
    case FieldType::kTimestamp:
      return '@';
    case FieldType::kAutoIncrement:
      return '+';
    case FieldType::kBcd:
      return '#';
    case FieldType::kBytes:
      return 'Y';
  }
  return '?';
}

// The views point at string literals and stay valid for the whole run. In UTF-8 the umlauts take
// two bytes, so size() of "Währung" is 8 for 7 letters; column widths cannot be taken from it.
std::string_view FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::kAlpha:
      return "Alpha";
    case FieldType::kDate:
      return "Datum";
    case FieldType::kShort:
      return "Kurze Zahl";
    case FieldType::kLong:
      return "Lange Ganzzahl";
    case FieldType::kCurrency:
      return "Währung";
    case FieldType::kNumber:
      return "Zahl";
    case FieldType::kLogical:
      return "Logisch";
    case FieldType::kMemo:
      return "Memo";
    case FieldType::kBlob:
      return "Binär";
    case FieldType::kFormattedMemo:
      return "Formatiertes Memo";
    case FieldType::kOle:
      return "OLE";
    case FieldType::kGraphic:
      return "Grafik";
    case FieldType::kTime:
      return "Zeit";
    case FieldType::kTimestamp:
      return "Zeitstempel";
    case FieldType::kAutoIncrement:
      return "Zähler";
    case FieldType::kBcd:
      return "BCD";
    case FieldType::kBytes:
      return "Bytes";
  }
  return "?";
}

}  // namespace px
