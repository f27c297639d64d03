/*
 * Reads the header of a .DB file and decodes it into a TableHeader, refusing values that
 * contradict each other or the file size. ReadBytes fetches the bytes and Parse interprets them.
 * Parse settles version and file type first, because the level decides where the fixed part ends
 * and where later values sit. It then checks sizes before it reads what depends on them, so block
 * offsets and field positions can later be computed from the result without repeating these
 * checks.
 */
#include "platform/paradox/TableHeader.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/ByteCoding.h"
#include "platform/paradox/FileReading.h"

namespace px {
namespace {

constexpr size_t kDataHeaderEnd = 0x78;  // end of the level-4 data header
constexpr size_t kMaxFields = 255;
constexpr size_t kMaxSortOrderName = 32;

// Used until version and file type are recognized; from then on, problems are reported through
// Corrupt.
Status NotATable(const std::string& path, const std::string& why) {
  return Status(StatusCode::kNotATable,
                "Die Datei '" + path + "' ist keine Paradox-Tabelle: " + why + ".");
}

Status Corrupt(const std::string& path, const std::string& why) {
  return Status(StatusCode::kCorrupt,
                "Der Kopf der Tabelle '" + path + "' ist beschädigt: " + why + ".");
}

// Reads a NUL-terminated string starting at *pos that must end before `end`.
bool ReadCString(std::span<const uint8_t> bytes, size_t* pos, size_t end, std::string* out) {
  // Also keeps `end - *pos` below from wrapping. On failure `*pos` stays as it was; on success it
  // moves past the NUL, so repeated calls read consecutive strings.
  if (*pos >= end) return false;
  const uint8_t* start = bytes.data() + *pos;
  const void* nul = std::memchr(start, 0, end - *pos);
  if (nul == nullptr) return false;
  const size_t length = static_cast<const uint8_t*>(nul) - start;
  out->assign(reinterpret_cast<const char*>(start), length);
  *pos += length + 1;
  return true;
}

}  // namespace

size_t TableHeader::DeclaredSize(std::span<const uint8_t> first_bytes) {
  // The size word occupies bytes 2 and 3. ReadBytes takes the 0 for shorter input as nothing more
  // to read.
  return first_bytes.size() < 4 ? 0 : LoadLe16(first_bytes.data() + 2);
}

StatusOr<TableHeader> TableHeader::Parse(std::span<const uint8_t> bytes, uint64_t file_size,
                                         const std::string& path) {
  // Covers the fixed offsets below 0x58 read from here on. The higher ones, such as 0x5C and 0x6A,
  // are read only for level 4 and later, after the header size has been checked against 0x78.
  if (bytes.size() < kMinimumBytes || file_size < kMinimumBytes) {
    return NotATable(path, "die Datei ist kürzer als ein Tabellenkopf");
  }
  const uint8_t* b = bytes.data();
  TableHeader h;
  h.version_id = b[0x39];
  if (!LevelFromVersionByte(h.version_id, &h.level)) {
    return NotATable(path, "unbekannte Versionskennung " + std::to_string(h.version_id));
  }
  h.file_type = b[0x04];
  // Index types get their own message, so that someone who picks an index file learns why it is
  // refused.
  if (h.file_type == 1 || (h.file_type >= 3 && h.file_type <= 8)) {
    return NotATable(path, "die Datei ist eine Indexdatei");
  }
  if (h.file_type != 0 && h.file_type != 2) {
    return NotATable(path, "unbekannter Dateityp " + std::to_string(h.file_type));
  }
  const bool data_header = h.level >= TableLevel::k4;
  const size_t fixed_end = data_header ? kDataHeaderEnd : kMinimumBytes;

  h.header_size = LoadLe16(b + 0x02);
  if (h.header_size < fixed_end) {
    return Corrupt(path, "Kopfgröße " + std::to_string(h.header_size) + " ist zu klein");
  }
  if (h.header_size > file_size) {
    return Corrupt(path, "die Datei ist kürzer als ihr Kopf (" + std::to_string(file_size) +
                             " von " + std::to_string(h.header_size) + " Bytes)");
  }
  if (bytes.size() < h.header_size) {
    return Corrupt(path, "der Kopf wurde nicht vollständig gelesen");
  }
  // Everything of variable length is read through this span, so nothing behind the header is
  // mistaken for part of it, even if the caller passed more bytes.
  std::span<const uint8_t> header = bytes.first(h.header_size);

  h.record_size = LoadLe16(b + 0x00);
  const uint8_t block_kib = b[0x05];
  if (block_kib < 1 || block_kib > 32) {
    return Corrupt(path, "Blockgröße " + std::to_string(block_kib) + " KiB ist ungültig");
  }
  h.block_size = block_kib * 1024u;
  // 6 bytes of each block are its own header. This check also lets records_per_block divide
  // without a zero and guarantees that at least one record fits.
  if (h.record_size == 0 || h.record_size > h.block_size - 6) {
    return Corrupt(path, "Datensatzlänge " + std::to_string(h.record_size) +
                             " passt nicht zur Blockgröße " + std::to_string(h.block_size));
  }
  h.num_records = LoadLe32(b + 0x06);
  h.used_blocks = LoadLe16(b + 0x0A);
  h.file_blocks = LoadLe16(b + 0x0C);
  h.first_block = LoadLe16(b + 0x0E);
  h.last_block = LoadLe16(b + 0x10);
  h.modified_flags1 = b[0x14];
  const uint16_t num_fields = LoadLe16(b + 0x21);
  h.key_field_count = LoadLe16(b + 0x23);
  h.sort_order_id = b[0x29];
  h.modified_flags2 = b[0x2A];
  h.change_count1 = b[0x2D];
  h.change_count2 = b[0x2E];
  h.write_protected = b[0x38] != 0;
  h.auto_increment = LoadLe32(b + 0x49);
  h.first_free_block = LoadLe16(b + 0x4D);
  // In older tables 0x5C already lies in the field array, which starts at 0x58 there, so the key
  // must come from 0x25.
  h.encryption_key = data_header ? LoadLe32(b + 0x5C) : LoadLe32(b + 0x25);
  if (data_header) {
    h.code_page = LoadLe16(b + 0x6A);
    h.code_page_in_header = true;
  }

  if (num_fields == 0 || num_fields > kMaxFields) {
    return Corrupt(path, "Feldanzahl " + std::to_string(num_fields) + " ist ungültig");
  }
  if (h.key_field_count > num_fields) {
    return Corrupt(path,
                   "mehr Schlüsselfelder (" + std::to_string(h.key_field_count) + ") als Felder");
  }
  // The file type and the number of key fields must agree, so that code may rely on either one.
  if (h.keyed() != (h.key_field_count > 0)) {
    return Corrupt(path, h.keyed() ? "Tabelle mit Schlüssel, aber ohne Schlüsselfelder"
                                   : "Tabelle ohne Schlüssel, aber mit Schlüsselfeldern");
  }

  // Field array, run-time pointers, table name, field names.
  size_t pos = fixed_end;
  const size_t name_area = h.level == TableLevel::k7 ? 261 : 79;
  // Two bytes per field, 4 bytes, 4 bytes per field, then the table name area. A level 7 table
  // with 3 fields gives 120 + 6 + 4 + 12 + 261 = 403.
  const size_t names_start = pos + 2 * size_t{num_fields} + 4 + 4 * size_t{num_fields} + name_area;
  // This one test covers every read in the field loop and in the table name area below.
  if (names_start > header.size()) {
    return Corrupt(path, "die Feldbeschreibungen reichen über das Kopfende hinaus");
  }
  uint32_t offset = 0;
  h.fields.resize(num_fields);
  for (size_t i = 0; i < num_fields; ++i) {
    const uint8_t code = header[pos + 2 * i];
    const uint8_t size = header[pos + 2 * i + 1];
    const std::string number = std::to_string(i + 1);
    if (!IsKnownFieldType(code)) {
      return Corrupt(path, "Feld " + number + " hat den unbekannten Typ " + std::to_string(code));
    }
    FieldDescriptor& f = h.fields[i];
    f.type = static_cast<FieldType>(code);
    f.size_byte = size;
    if (!FieldTypeAllowedAt(f.type, h.level)) {
      return Corrupt(path, "Feld " + number + " hat einen Typ, den Tabellen der Stufe " +
                               std::string(LevelName(h.level)) + " nicht kennen");
    }
    if (!FieldSizeValid(f.type, size)) {
      return Corrupt(path, "Feld " + number + " hat die ungültige Größe " + std::to_string(size));
    }
    f.length = StoredFieldLength(f.type, size);
    // Offsets are running sums: fields of 10, 4 and 8 bytes start at 0, 10 and 14, and the record
    // size must then be 22.
    f.offset = offset;
    // Stays in force for tables below level 4; later levels overwrite it with the number stored in
    // the header.
    f.field_number = static_cast<uint16_t>(i + 1);
    offset += f.length;
  }
  // With this equality every field lies wholly inside the record.
  if (offset != h.record_size) {
    return Corrupt(path, "Datensatzlänge " + std::to_string(h.record_size) +
                             " weicht von der Summe der Feldlängen " + std::to_string(offset) +
                             " ab");
  }
  const size_t table_name_pos = names_start - name_area;
  {
    const uint8_t* area = header.data() + table_name_pos;
    const void* nul = std::memchr(area, 0, name_area);
    // A name without a NUL fills the whole area and is accepted, unlike the field names, which
    // must each be terminated.
    const size_t length = nul ? static_cast<const uint8_t*>(nul) - area : name_area;
    h.raw_table_name.assign(reinterpret_cast<const char*>(area), length);
  }
  pos = names_start;
  for (size_t i = 0; i < num_fields; ++i) {
    if (!ReadCString(header, &pos, header.size(), &h.fields[i].raw_name)) {
      return Corrupt(
          path, "der Name von Feld " + std::to_string(i + 1) + " endet nicht innerhalb des Kopfes");
    }
  }

  if (data_header) {
    // Encrypted tables keep per-field rights between the names and the field
    // numbers; 0x58 + the word at 0x66 points past them.
    const size_t numbers_pos = 0x58 + size_t{LoadLe16(b + 0x66)};
    // `pos` now stands behind the last field name, so a smaller position would overlap the names.
    if (numbers_pos < pos || numbers_pos + 2 * size_t{num_fields} > header.size()) {
      return Corrupt(path, "die Feldnummern liegen außerhalb des Kopfes");
    }
    for (size_t i = 0; i < num_fields; ++i) {
      h.fields[i].field_number = LoadLe16(header.data() + numbers_pos + 2 * i);
    }
    size_t name_pos = numbers_pos + 2 * size_t{num_fields};
    // Allows 32 characters and the NUL, or less if the header ends sooner.
    const size_t name_end = std::min(header.size(), name_pos + kMaxSortOrderName + 1);
    if (!ReadCString(header, &name_pos, name_end, &h.sort_order_name)) {
      return Corrupt(path, "der Name der Sortierfolge endet nicht innerhalb des Kopfes");
    }
  }

  // Block counts against the file size. A file may end inside its last block
  // (BDE writes in 1 KiB steps), so partial blocks count.
  const uint64_t data_bytes = file_size - h.header_size;
  // Rounds up: 5120 data bytes in blocks of 4096 count as 2 blocks.
  const uint64_t present_blocks = (data_bytes + h.block_size - 1) / h.block_size;
  // Only too few blocks are an error; a file may be longer than its header says.
  if (h.file_blocks > present_blocks) {
    return Corrupt(path, "der Kopf nennt " + std::to_string(h.file_blocks) +
                             " Blöcke, die Datei enthält nur " + std::to_string(present_blocks));
  }
  // 0 passes here, as it stands for no block.
  if (h.used_blocks > h.file_blocks || h.first_block > h.file_blocks ||
      h.last_block > h.file_blocks || h.first_free_block > h.file_blocks) {
    return Corrupt(path, "Blocknummern im Kopf sind größer als die Blockanzahl " +
                             std::to_string(h.file_blocks));
  }
  // First block, last block and blocks in use are either all zero or all nonzero.
  if ((h.first_block == 0) != (h.used_blocks == 0) || (h.first_block == 0) != (h.last_block == 0)) {
    return Corrupt(path, "erster und letzter Block widersprechen der Zahl belegter Blöcke");
  }
  // An upper bound only: with 2048-byte blocks and 100-byte records a block holds 20, so 3 blocks
  // allow up to 60. The exact count is left to whoever walks the chain.
  if (uint64_t{h.num_records} > uint64_t{h.used_blocks} * h.records_per_block()) {
    return Corrupt(path, std::to_string(h.num_records) + " Datensätze passen nicht in " +
                             std::to_string(h.used_blocks) + " Blöcke");
  }

  h.raw.assign(header.begin(), header.end());
  return h;
}

// Reads twice when needed: the first 88 bytes hold the size field, and a header declared as 2048
// bytes is then read again from the start in full.
Status TableHeader::ReadBytes(File& file, uint64_t file_size, std::vector<uint8_t>* bytes) {
  bytes->assign(kMinimumBytes, 0);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, 0, *bytes, &present));
  bytes->resize(present);
  const size_t declared = DeclaredSize(*bytes);
  // A file that ends within the fixed part gets no second read; Parse then refuses the short
  // result.
  if (present == kMinimumBytes && declared > present) {
    // The declared size is a 16-bit number, so this stays below 64 KiB.
    bytes->resize(std::min<uint64_t>(declared, file_size));
    PX_RETURN_IF_ERROR(ReadPadded(file, 0, *bytes, &present));
    bytes->resize(present);
  }
  return Status::Ok();
}

}  // namespace px
