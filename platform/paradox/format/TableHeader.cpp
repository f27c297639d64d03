/*
 * Turns the leading bytes of a table file into a TableHeader and back. Decode fills in the fixed
 * part, then the data header from level 4 on, then the variable part, and notes in `extent` how
 * far the bytes reached instead of failing. Validate later turns those notes and the decoded
 * numbers into errors, layout before counts, because the count checks divide and subtract with
 * sizes the layout checks have cleared. Encode writes the members over a copy of `raw`, so bytes
 * without a member survive. A new header needs PlaceVariablePart before Encode, which relies on
 * the sizes and positions set there.
 */
#include "platform/paradox/format/TableHeader.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/FixedHeaderLayout.h"

namespace px {
namespace {

// Where each field sits. The fixed part (0x00–0x57) is common to every
// Paradox file; the data header (0x58–0x77) exists from level 4 on.
namespace at {
using namespace fixed_header;
constexpr size_t kFieldCount = 0x21;
constexpr size_t kKeyFieldCount = 0x23;
constexpr size_t kEncryption1 = 0x25;  // the key before level 4, a marker after
constexpr size_t kChangeCount1 = TableHeader::kChangeCount1At;
constexpr size_t kChangeCount2 = TableHeader::kChangeCount2At;
constexpr size_t kWriteProtected = 0x38;
constexpr size_t kUnknown3E = 0x3E;
constexpr size_t kAutoIncrement = 0x49;
constexpr size_t kIndexUpdateRequired = 0x4F;
constexpr size_t kUnknown56 = 0x56;
// Also the base of the positions stored in the data header: a stored value of 0 means the byte
// right after the fixed part, even though the data header itself begins there.
constexpr size_t kFixedEnd = fixed_header::kSize;

constexpr size_t kVersionWord = 0x58;
constexpr size_t kVersionWordAgain = 0x5A;
constexpr size_t kEncryption2 = 0x5C;
constexpr size_t kUpdateTime = 0x60;
constexpr size_t kHighFieldId = 0x64;
constexpr size_t kFieldNumbersFrom = 0x66;  // + kFixedEnd: the field numbers
constexpr size_t kCodePage = 0x6A;
constexpr size_t kUnknown6C = 0x6C;
constexpr size_t kSortOrderNameFrom = 0x6E;  // + kFixedEnd: the sort order name
constexpr size_t kChangeCount4 = 0x70;
constexpr size_t kDataHeaderEnd = 0x78;
}  // namespace at

// Header bytes whose change shows that another program has written the
// table: record and block counts, chain ends, change counters, the next
// autoincrement value and the free list.
constexpr std::pair<size_t, size_t> kChangedByPosts[] = {
    {at::kRecordSize, at::kUnknown12},
    {at::kChangeCount1, at::kChangeCount2 + 1},
    {at::kAutoIncrement, at::kIndexUpdateRequired}};

// Without the NUL. It bounds the search in DecodeVariablePart, so that stray bytes far behind the
// field numbers are not taken for a name.
constexpr size_t kMaxSortOrderName = 32;
constexpr size_t kHeaderUnit = 2048;  // BDE writes headers in these steps
// 31 steps of 2048 bytes. One step more would be 65536, which the 16-bit header size field cannot
// hold.
constexpr size_t kLargestHeader = 0xF800;

// For files of another kind, whereas Corrupt is for tables with damaged contents. In both, `why`
// is a German clause without a full stop, since the message adds its own.
Status NotATable(const std::string& path, const std::string& why) {
  return Status(StatusCode::kNotATable,
                "Die Datei '" + path + "' ist keine Paradox-Tabelle: " + why + ".");
}

Status Corrupt(const std::string& path, const std::string& why) {
  return Status(StatusCode::kCorrupt,
                "Der Kopf der Tabelle '" + path + "' ist beschädigt: " + why + ".");
}

// Relies on TableLevel's enumerators being ordered from older to newer.
bool HasDataHeader(TableLevel level) {
  return level >= TableLevel::k4;
}

// Where the field array begins, and the smallest header size ValidateSizes accepts for the level.
size_t FixedEnd(TableLevel level) {
  return HasDataHeader(level) ? at::kDataHeaderEnd : at::kFixedEnd;
}

// The field array, the run-time pointers (one for the table name, one per
// field name) and the table name area, then the field names.
size_t FieldNamesStart(TableLevel level, size_t fields) {
  // Level 7 with 3 fields: 120 + 6 + 4 + 12 + 261 = 403. Each field costs 6 bytes before its name,
  // so a large count soon passes the end of a 16-bit header size.
  return FixedEnd(level) + 2 * fields + 4 + 4 * fields + TableHeader::TableNameArea(level);
}

// Reads a NUL-terminated string starting at *pos that must end before `end`.
bool ReadCString(std::span<const uint8_t> bytes, size_t* pos, size_t end, std::string* out) {
  // `end` must not exceed bytes.size(). On failure neither *pos nor *out changes, so the caller
  // still knows where the unreadable string began.
  if (*pos >= end) return false;
  const uint8_t* start = bytes.data() + *pos;
  const void* nul = std::memchr(start, 0, end - *pos);
  if (nul == nullptr) return false;
  const size_t length = static_cast<const uint8_t*>(nul) - start;
  out->assign(reinterpret_cast<const char*>(start), length);
  *pos += length + 1;
  // *pos now stands behind the NUL, where the next string of a packed list starts.
  return true;
}

// Writes `text` and, when it fits, its NUL at *pos; false when nothing fits.
bool WriteCString(std::span<uint8_t> out, size_t* pos, const std::string& text) {
  // The text is written whole or not at all, and a refusal leaves *pos where it was.
  if (*pos + text.size() > out.size()) return false;
  std::copy(text.begin(), text.end(), out.begin() + static_cast<ptrdiff_t>(*pos));
  *pos += text.size();
  // A text that ends exactly at the end of `out` gets no NUL and still counts as written. The
  // table name area depends on this, as its name may fill it completely.
  if (*pos < out.size()) out[(*pos)++] = 0;
  return true;
}

// Needs at least kMinimumBytes at `b`. It runs before the level is known, so it reads every field
// the way all levels store it and leaves the differences to DecodeDataHeader.
void DecodeFixedPart(const uint8_t* b, TableHeader* h) {
  h->record_size = LoadLe16(b + at::kRecordSize);
  h->header_size = LoadLe16(b + at::kHeaderSize);
  h->file_type = b[at::kFileType];
  // Stored in KiB: a byte of 4 gives 4096. Any byte value is accepted here, 0 included;
  // ValidateSizes limits it to 1 to 32.
  h->block_size = b[at::kBlockSizeKib] * 1024u;
  h->num_records = LoadLe32(b + at::kRecordCount);
  h->used_blocks = LoadLe16(b + at::kUsedBlocks);
  h->file_blocks = LoadLe16(b + at::kFileBlocks);
  h->first_block = LoadLe16(b + at::kFirstBlock);
  h->last_block = LoadLe16(b + at::kLastBlock);
  h->unknown_12 = LoadLe16(b + at::kUnknown12);
  h->modified_flags1 = b[at::kModifiedFlags1];
  // Goes to `extent` rather than sizing `fields` at once, because the bytes may not hold that many
  // descriptors.
  h->extent.field_count = LoadLe16(b + at::kFieldCount);
  h->key_field_count = LoadLe16(b + at::kKeyFieldCount);
  // Right for level 3.x only. From level 4 on, DecodeDataHeader replaces it with the key at 0x5C.
  h->encryption_key = LoadLe32(b + at::kEncryption1);
  h->sort_order_id = b[at::kSortOrderId];
  h->modified_flags2 = b[at::kModifiedFlags2];
  h->change_count1 = b[at::kChangeCount1];
  h->change_count2 = b[at::kChangeCount2];
  h->write_protected = b[at::kWriteProtected] != 0;
  h->version_id = b[at::kVersionId];
  h->max_blocks = LoadLe16(b + at::kMaxBlocks);
  h->unknown_3e = LoadLe16(b + at::kUnknown3E);
  h->auto_increment = LoadLe32(b + at::kAutoIncrement);
  h->first_free_block = LoadLe16(b + at::kFirstFreeBlock);
  h->index_update_required = b[at::kIndexUpdateRequired];
  h->real_header_size = LoadLe16(b + at::kUsedHeaderBytes);
  h->unknown_56 = b[at::kUnknown56];
}

// Must follow DecodeFixedPart, which has put the four bytes at 0x25 into encryption_key. Here they
// become the marker and the key is read from its later place.
void DecodeDataHeader(const uint8_t* b, TableHeader* h) {
  h->encryption_marker = LoadLe32(b + at::kEncryption1);
  h->version_word = LoadLe16(b + at::kVersionWord);
  h->version_word_again = LoadLe16(b + at::kVersionWordAgain);
  h->encryption_key = LoadLe32(b + at::kEncryption2);
  h->update_time = LoadLe32(b + at::kUpdateTime);
  h->high_field_id = LoadLe16(b + at::kHighFieldId);
  h->field_numbers_from = LoadLe16(b + at::kFieldNumbersFrom);
  h->code_page = LoadLe16(b + at::kCodePage);
  // Tells a stored 437 from the default 437 of a table that carries no code page.
  h->code_page_in_header = true;
  h->unknown_6c = LoadLe16(b + at::kUnknown6C);
  h->sort_order_name_from = LoadLe16(b + at::kSortOrderNameFrom);
  h->change_count4 = LoadLe16(b + at::kChangeCount4);
}

// Field array, table name and field names, then (level 4+) the field
// numbers and the sort order name, as far as `header` holds them.
void DecodeVariablePart(std::span<const uint8_t> header, TableHeader* h) {
  // `header` must already be cut to the declared header size, so that data blocks are not read as
  // names. Each early return leaves the later `extent` entries at false or zero, which is how
  // Validate learns where decoding stopped.
  const size_t count = h->extent.field_count;
  const size_t names_start = FieldNamesStart(h->level, count);
  // Tested before `fields` is resized, so a nonsensical count allocates nothing. `fields` then
  // stays empty while extent.field_count keeps the stored number.
  if (names_start > header.size()) return;
  h->extent.descriptors = true;

  const size_t array = FixedEnd(h->level);
  uint32_t offset = 0;
  h->fields.resize(count);
  for (size_t i = 0; i < count; ++i) {
    FieldDescriptor& f = h->fields[i];
    f.type = static_cast<FieldType>(header[array + 2 * i]);
    f.size_byte = header[array + 2 * i + 1];
    f.length = StoredFieldLength(f.type, f.size_byte);
    // Records are packed without gaps: lengths 4, 20 and 8 give offsets 0, 4 and 24.
    f.offset = offset;
    // Final for level 3.x, and a placeholder from level 4 on until the stored numbers are read
    // below.
    f.field_number = static_cast<uint16_t>(i + 1);
    offset += f.length;
  }
  const size_t name_area = TableHeader::TableNameArea(h->level);
  const uint8_t* area = header.data() + names_start - name_area;
  const void* nul = std::memchr(area, 0, name_area);
  // A name that fills the area has no NUL, and then the whole area is the name.
  const size_t length = nul ? static_cast<const uint8_t*>(nul) - area : name_area;
  h->raw_table_name.assign(reinterpret_cast<const char*>(area), length);

  size_t pos = names_start;
  for (FieldDescriptor& f : h->fields) {
    // The names lie back to back, so after one without an end the next cannot be found.
    // field_names then equals the index of the failing field.
    if (!ReadCString(header, &pos, header.size(), &f.raw_name)) return;
    ++h->extent.field_names;
  }
  if (!HasDataHeader(h->level)) return;

  // Encrypted tables keep per-field rights between the names and the field
  // numbers, so their place comes from the data header.
  const size_t numbers_pos = at::kFixedEnd + size_t{h->field_numbers_from};
  // Numbers that would begin inside the names or run past the header are refused. With
  // field_numbers_from = 512 and 3 fields they occupy bytes 600 to 605.
  if (numbers_pos < pos || numbers_pos + 2 * count > header.size()) return;
  h->extent.field_numbers = true;
  for (size_t i = 0; i < count; ++i) {
    h->fields[i].field_number = LoadLe16(header.data() + numbers_pos + 2 * i);
  }
  // The name is taken from directly behind the numbers; sort_order_name_from is kept but not used
  // to find it.
  size_t name_pos = numbers_pos + 2 * count;
  const size_t name_end = std::min(header.size(), name_pos + kMaxSortOrderName + 1);
  h->extent.sort_order_name = ReadCString(header, &name_pos, name_end, &h->sort_order_name);
}

// `b` holds the old header bytes, or zeros for a new one, and must have room for the whole fixed
// part. Bytes not assigned here keep their value.
void EncodeFixedPart(const TableHeader& h, uint8_t* b) {
  StoreLe16(b + at::kRecordSize, h.record_size);
  StoreLe16(b + at::kHeaderSize, h.header_size);
  b[at::kFileType] = h.file_type;
  b[at::kBlockSizeKib] = static_cast<uint8_t>(h.block_size / 1024);
  StoreLe32(b + at::kRecordCount, h.num_records);
  StoreLe16(b + at::kUsedBlocks, h.used_blocks);
  StoreLe16(b + at::kFileBlocks, h.file_blocks);
  StoreLe16(b + at::kFirstBlock, h.first_block);
  StoreLe16(b + at::kLastBlock, h.last_block);
  StoreLe16(b + at::kUnknown12, h.unknown_12);
  b[at::kModifiedFlags1] = h.modified_flags1;
  // Counted from `fields`, not from extent.field_count, so a writer that builds a new field list
  // need not touch `extent`.
  StoreLe16(b + at::kFieldCount, static_cast<uint16_t>(h.fields.size()));
  StoreLe16(b + at::kKeyFieldCount, h.key_field_count);
  // The same four bytes hold the key before level 4 and the marker after, undoing the split
  // between the two decoders.
  StoreLe32(b + at::kEncryption1, HasDataHeader(h.level) ? h.encryption_marker : h.encryption_key);
  b[at::kSortOrderId] = h.sort_order_id;
  b[at::kModifiedFlags2] = h.modified_flags2;
  b[at::kChangeCount1] = h.change_count1;
  b[at::kChangeCount2] = h.change_count2;
  // Any non-zero byte protects; keep the one that is there.
  if ((b[at::kWriteProtected] != 0) != h.write_protected)
    b[at::kWriteProtected] = h.write_protected;
  b[at::kVersionId] = h.version_id;
  StoreLe16(b + at::kMaxBlocks, h.max_blocks);
  StoreLe16(b + at::kUnknown3E, h.unknown_3e);
  StoreLe32(b + at::kAutoIncrement, h.auto_increment);
  StoreLe16(b + at::kFirstFreeBlock, h.first_free_block);
  b[at::kIndexUpdateRequired] = h.index_update_required;
  StoreLe16(b + at::kUsedHeaderBytes, h.real_header_size);
  b[at::kUnknown56] = h.unknown_56;
}

void EncodeDataHeader(const TableHeader& h, uint8_t* b) {
  StoreLe16(b + at::kVersionWord, h.version_word);
  StoreLe16(b + at::kVersionWordAgain, h.version_word_again);
  // The key's place from level 4 on; the marker at 0x25 has been written by EncodeFixedPart.
  StoreLe32(b + at::kEncryption2, h.encryption_key);
  StoreLe32(b + at::kUpdateTime, h.update_time);
  StoreLe16(b + at::kHighFieldId, h.high_field_id);
  StoreLe16(b + at::kFieldNumbersFrom, h.field_numbers_from);
  StoreLe16(b + at::kCodePage, h.code_page);
  StoreLe16(b + at::kUnknown6C, h.unknown_6c);
  StoreLe16(b + at::kSortOrderNameFrom, h.sort_order_name_from);
  StoreLe16(b + at::kChangeCount4, h.change_count4);
}

// The mirror of DecodeVariablePart; the table name area beyond the name and
// its NUL, the run-time pointers and whatever lies between the parts stay.
void EncodeVariablePart(const TableHeader& h, std::span<uint8_t> out) {
  // Positions come from the current members. If field names change in length, PlaceVariablePart
  // has to run first, or the numbers land at their old position.
  const size_t count = h.fields.size();
  const size_t names_start = FieldNamesStart(h.level, count);
  if (names_start > out.size()) return;
  const size_t array = FixedEnd(h.level);
  for (size_t i = 0; i < count; ++i) {
    out[array + 2 * i] = static_cast<uint8_t>(h.fields[i].type);
    out[array + 2 * i + 1] = h.fields[i].size_byte;
  }
  const size_t name_area = TableHeader::TableNameArea(h.level);
  // The span passed below ends at names_start and the name is cut to the area, so neither the name
  // nor its NUL can reach the first field name.
  size_t name_pos = names_start - name_area;
  (void)WriteCString(out.first(names_start), &name_pos,
                     h.raw_table_name.substr(0, std::min(h.raw_table_name.size(), name_area)));

  size_t pos = names_start;
  for (const FieldDescriptor& f : h.fields) {
    if (!WriteCString(out, &pos, f.raw_name)) return;
  }
  if (!HasDataHeader(h.level)) return;
  const size_t numbers_pos = at::kFixedEnd + size_t{h.field_numbers_from};
  // The header has no room for the numbers at the stored position, so they and the sort order name
  // stay as they were in `out`.
  if (numbers_pos + 2 * count > out.size()) return;
  for (size_t i = 0; i < count; ++i) {
    StoreLe16(out.data() + numbers_pos + 2 * i, h.fields[i].field_number);
  }
  size_t sort_pos = numbers_pos + 2 * count;
  (void)WriteCString(out, &sort_pos, h.sort_order_name);
}

// The block counts and block numbers of a header whose layout is sound,
// against a file of `file_size` bytes.
Status ValidateCounts(const TableHeader& h, uint64_t file_size, const std::string& path) {
  // A file may end inside its last block (BDE writes in 1 KiB steps), so
  // partial blocks count.
  const uint64_t data_bytes = file_size - h.header_size;
  // Rounds up. With a 2048-byte header and 4096-byte blocks, a file of 7168 bytes has 5120 data
  // bytes and counts as 2 blocks. ValidateLayout must have passed, otherwise the subtraction above
  // could wrap or the divisor be zero.
  const uint64_t present_blocks = (data_bytes + h.block_size - 1) / h.block_size;
  if (h.file_blocks > present_blocks) {
    return Corrupt(path, "der Kopf nennt " + std::to_string(h.file_blocks) +
                             " Blöcke, die Datei enthält nur " + std::to_string(present_blocks));
  }
  // Block numbers start at 1 and 0 means none, so a number equal to file_blocks is still the last
  // valid block.
  if (h.used_blocks > h.file_blocks || h.first_block > h.file_blocks ||
      h.last_block > h.file_blocks || h.first_free_block > h.file_blocks) {
    return Corrupt(path, "Blocknummern im Kopf sind größer als die Blockanzahl " +
                             std::to_string(h.file_blocks));
  }
  // An empty chain has all three at 0, a filled one has none of them at 0. First block 1 with last
  // block 0 is refused.
  if ((h.first_block == 0) != (h.used_blocks == 0) || (h.first_block == 0) != (h.last_block == 0)) {
    return Corrupt(path, "erster und letzter Block widersprechen der Zahl belegter Blöcke");
  }
  // An upper bound only, as blocks may be partly filled. Records of 100 bytes in 4096-byte blocks
  // fit 40 to a block, so 2 used blocks allow up to 80. The product is formed in 64 bits.
  if (uint64_t{h.num_records} > uint64_t{h.used_blocks} * h.records_per_block()) {
    return Corrupt(path, std::to_string(h.num_records) + " Datensätze passen nicht in " +
                             std::to_string(h.used_blocks) + " Blöcke");
  }
  return Status::Ok();
}

}  // namespace

// Returns 0 when the bytes end before the size field, which callers treat like any other size
// below the minimum.
size_t TableHeader::DeclaredSize(std::span<const uint8_t> first_bytes) {
  return first_bytes.size() < 4 ? 0 : LoadLe16(first_bytes.data() + at::kHeaderSize);
}

TableHeader TableHeader::Decode(std::span<const uint8_t> bytes) {
  TableHeader h;
  h.extent.bytes_given = bytes.size();
  // Too short for even the fixed part: only `raw` and bytes_given are set, and ValidateFileKind
  // refuses the header by the latter.
  if (bytes.size() < kMinimumBytes) {
    h.raw.assign(bytes.begin(), bytes.end());
    return h;
  }
  DecodeFixedPart(bytes.data(), &h);
  // The caller may pass more than the header. What lies beyond the declared size belongs to the
  // blocks and must stay out of `raw`, which Encode starts from.
  const std::span<const uint8_t> header =
      bytes.first(std::min<size_t>(bytes.size(), h.header_size));
  h.raw.assign(header.begin(), header.end());
  // Without a level the place of the field array is unknown, so decoding ends here.
  // ValidateFileKind looks up the version byte again and reports it.
  if (!LevelFromVersionByte(h.version_id, &h.level)) return h;
  if (HasDataHeader(h.level) && bytes.size() >= at::kDataHeaderEnd) {
    DecodeDataHeader(bytes.data(), &h);
  }
  DecodeVariablePart(header, &h);
  return h;
}

Status TableHeader::Validate(uint64_t file_size, const std::string& path) const {
  // The order matters: ValidateCounts relies on a header that fits in the file and on non-zero
  // block and record sizes.
  PX_RETURN_IF_ERROR(ValidateLayout(file_size, path));
  return ValidateCounts(*this, file_size, path);
}

namespace {

// Whether the file is a table at all; kNotATable when it is none.
Status ValidateFileKind(const TableHeader& header, uint64_t file_size, const std::string& path) {
  // Checked first, since a header decoded from fewer bytes holds only default values, which later
  // checks would misreport.
  if (header.extent.bytes_given < TableHeader::kMinimumBytes ||
      file_size < TableHeader::kMinimumBytes) {
    return NotATable(path, "die Datei ist kürzer als ein Tabellenkopf");
  }
  TableLevel known_level;
  if (!LevelFromVersionByte(header.version_id, &known_level)) {
    return NotATable(path, "unbekannte Versionskennung " + std::to_string(header.version_id));
  }
  if (header.file_type == 1 || (header.file_type >= 3 && header.file_type <= 8)) {
    return NotATable(path, "die Datei ist eine Indexdatei");
  }
  if (header.file_type != 0 && header.file_type != 2) {
    return NotATable(path, "unbekannter Dateityp " + std::to_string(header.file_type));
  }
  return Status::Ok();
}

// The header's own size against the file and the bytes read, then the block
// and record sizes it declares.
Status ValidateSizes(const TableHeader& header, uint64_t file_size, const std::string& path) {
  if (header.header_size < FixedEnd(header.level)) {
    return Corrupt(path, "Kopfgröße " + std::to_string(header.header_size) + " ist zu klein");
  }
  if (header.header_size > file_size) {
    return Corrupt(path, "die Datei ist kürzer als ihr Kopf (" + std::to_string(file_size) +
                             " von " + std::to_string(header.header_size) + " Bytes)");
  }
  // The file is long enough, but the caller handed Decode too little of it.
  if (header.extent.bytes_given < header.header_size) {
    return Corrupt(path, "der Kopf wurde nicht vollständig gelesen");
  }
  const uint32_t block_kib = header.block_size / 1024;
  if (block_kib < 1 || block_kib > 32) {
    return Corrupt(path, "Blockgröße " + std::to_string(block_kib) + " KiB ist ungültig");
  }
  // The range check above guarantees at least 1024 here, so the subtraction cannot wrap. The 6
  // bytes are those records_per_block also sets aside in each block: a 1 KiB block takes records
  // of up to 1018 bytes.
  if (header.record_size == 0 || header.record_size > header.block_size - 6) {
    return Corrupt(path, "Datensatzlänge " + std::to_string(header.record_size) +
                             " passt nicht zur Blockgröße " + std::to_string(header.block_size));
  }
  return Status::Ok();
}

// How many fields and key fields there are, and whether the keys agree with
// the file type.
Status ValidateFieldCounts(const TableHeader& header, const std::string& path) {
  // The stored count, because `fields` is empty when the descriptors did not fit and would hide
  // the real number.
  const uint16_t field_count = header.extent.field_count;
  if (field_count == 0 || field_count > TableHeader::kMaxFields) {
    return Corrupt(path, "Feldanzahl " + std::to_string(field_count) + " ist ungültig");
  }
  if (header.key_field_count > field_count) {
    return Corrupt(
        path, "mehr Schlüsselfelder (" + std::to_string(header.key_field_count) + ") als Felder");
  }
  // File type 0 demands at least one key field and type 2 demands none.
  if (header.keyed() != (header.key_field_count > 0)) {
    return Corrupt(path, header.keyed() ? "Tabelle mit Schlüssel, aber ohne Schlüsselfelder"
                                        : "Tabelle ohne Schlüssel, aber mit Schlüsselfeldern");
  }
  return Status::Ok();
}

// Each field's type and size, and that the fields fill the record exactly.
Status ValidateFields(const TableHeader& header, const std::string& path) {
  // Must come before the loop: with `fields` empty, the loop would find nothing wrong and the sum
  // would blame the record size instead.
  if (!header.extent.descriptors) {
    return Corrupt(path, "die Feldbeschreibungen reichen über das Kopfende hinaus");
  }
  uint32_t record_bytes = 0;
  for (size_t index = 0; index < header.fields.size(); ++index) {
    const FieldDescriptor& field = header.fields[index];
    const std::string number = std::to_string(index + 1);
    const uint8_t code = static_cast<uint8_t>(field.type);
    if (!IsKnownFieldType(code)) {
      return Corrupt(path, "Feld " + number + " hat den unbekannten Typ " + std::to_string(code));
    }
    if (!FieldTypeAllowedAt(field.type, header.level)) {
      return Corrupt(path, "Feld " + number + " hat einen Typ, den Tabellen der Stufe " +
                               std::string(LevelName(header.level)) + " nicht kennen");
    }
    if (!FieldSizeValid(field.type, field.size_byte)) {
      return Corrupt(
          path, "Feld " + number + " hat die ungültige Größe " + std::to_string(field.size_byte));
    }
    record_bytes += field.length;
  }
  // The offsets Decode assigned are only usable if this holds. Lengths 4, 20 and 8 require a
  // record size of exactly 32.
  if (record_bytes != header.record_size) {
    return Corrupt(path, "Datensatzlänge " + std::to_string(header.record_size) +
                             " weicht von der Summe der Feldlängen " +
                             std::to_string(record_bytes) + " ab");
  }
  return Status::Ok();
}

// The parts behind the field descriptions end inside the header: the field
// names, and from level 4 on the field numbers and the sort order's name.
Status ValidateNameParts(const TableHeader& header, const std::string& path) {
  // Checks follow the order of decoding. A broken field name also leaves the two later flags
  // false, so testing those first would name the wrong cause.
  if (header.extent.field_names < header.fields.size()) {
    return Corrupt(path, "der Name von Feld " + std::to_string(header.extent.field_names + 1) +
                             " endet nicht innerhalb des Kopfes");
  }
  if (HasDataHeader(header.level) && !header.extent.field_numbers) {
    return Corrupt(path, "die Feldnummern liegen außerhalb des Kopfes");
  }
  if (HasDataHeader(header.level) && !header.extent.sort_order_name) {
    return Corrupt(path, "der Name der Sortierfolge endet nicht innerhalb des Kopfes");
  }
  return Status::Ok();
}

}  // namespace

Status TableHeader::ValidateLayout(uint64_t file_size, const std::string& path) const {
  // Each step builds on the one before: the kind check settles that the level is known, the size
  // checks that the header was read in full, and the count check that there are fields to examine.
  PX_RETURN_IF_ERROR(ValidateFileKind(*this, file_size, path));
  PX_RETURN_IF_ERROR(ValidateSizes(*this, file_size, path));
  PX_RETURN_IF_ERROR(ValidateFieldCounts(*this, path));
  PX_RETURN_IF_ERROR(ValidateFields(*this, path));
  return ValidateNameParts(*this, path);
}

StatusOr<TableHeader> TableHeader::Parse(std::span<const uint8_t> bytes, uint64_t file_size,
                                         const std::string& path) {
  TableHeader h = Decode(bytes);
  PX_RETURN_IF_ERROR(h.Validate(file_size, path));
  return h;
}

std::vector<uint8_t> TableHeader::Encode() const {
  std::vector<uint8_t> out = raw;
  // Grows with zeros or cuts to header_size, but keeps at least the fixed parts, which the
  // encoders below write without a bounds check. A new header starts from an empty `raw`, thus
  // from zeros.
  out.resize(std::max<size_t>(header_size, FixedEnd(level)), 0);
  EncodeFixedPart(*this, out.data());
  if (HasDataHeader(level)) EncodeDataHeader(*this, out.data());
  EncodeVariablePart(*this, out);
  return out;
}

bool TableHeader::PlaceVariablePart() {
  const size_t count = fields.size();
  // Adds up the parts in the order DecodeVariablePart reads them. Level 7 with fields Nr, Name and
  // Ort: names from 403, numbers from 415, sort order name from 421; with 8 characters in that
  // name the end is 430 and the header takes 2048 bytes.
  size_t end = FieldNamesStart(level, count);
  for (const FieldDescriptor& f : fields) end += f.raw_name.size() + 1;
  const size_t numbers = end;
  end += 2 * count;
  const size_t sort_name = end;
  end += sort_order_name.size() + 1;
  const size_t size = (end + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit;
  // Returns before any member is assigned, so a refused layout leaves the header as it was.
  if (size > kLargestHeader) return false;
  header_size = static_cast<uint16_t>(size);
  real_header_size = static_cast<uint16_t>(end);
  high_field_id = static_cast<uint16_t>(count + 1);
  // Stored relative to the fixed part: numbers at 415 give 415 - 88 = 327.
  field_numbers_from = static_cast<uint16_t>(numbers - at::kFixedEnd);
  sort_order_name_from = static_cast<uint16_t>(sort_name - at::kFixedEnd);
  return true;
}

bool TableHeader::UnchangedIn(std::span<const uint8_t> fixed_part) const {
  // Too few bytes on either side count as changed, which includes a new header whose `raw` is
  // still empty.
  if (fixed_part.size() < kMinimumBytes || raw.size() < kMinimumBytes) return false;
  // Compares with `raw`, not with the members, so edits not yet encoded do not look like another
  // program's post. The ranges exclude their second offset: the last one covers 0x49 to 0x4E and
  // leaves out the index flag at 0x4F.
  return std::all_of(std::begin(kChangedByPosts), std::end(kChangedByPosts), [&](auto range) {
    return std::equal(fixed_part.begin() + range.first, fixed_part.begin() + range.second,
                      raw.begin() + range.first);
  });
}

Status TableHeader::ReadBytes(File& file, uint64_t file_size, std::vector<uint8_t>* bytes) {
  bytes->assign(kMinimumBytes, 0);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, 0, *bytes, &present));
  bytes->resize(present);
  // A declared size at or below the fixed part needs no second read; ValidateSizes judges it
  // later.
  const size_t declared = DeclaredSize(*bytes);
  if (present == kMinimumBytes && declared > present) {
    // The declared size is a 16-bit number, so this stays below 64 KiB.
    bytes->resize(std::min<uint64_t>(declared, file_size));
    // Starts again at offset 0 and replaces the first bytes. A header declaring 4096 bytes in a
    // file of 3000 yields at most 3000, which ValidateSizes then refuses.
    PX_RETURN_IF_ERROR(ReadPadded(file, 0, *bytes, &present));
    bytes->resize(present);
  }
  return Status::Ok();
}

std::span<const uint8_t> TableHeader::BytesAmong(std::span<const uint8_t> start) {
  if (start.size() < kMinimumBytes) return start;
  // Raised to the fixed part and capped by what is there, matching ReadBytes: a declared 2048
  // gives the first 2048 bytes, a declared 40 still gives 88.
  return start.first(std::min(start.size(), std::max(DeclaredSize(start), kMinimumBytes)));
}

}  // namespace px
