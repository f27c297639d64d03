/*
 * Turns the header bytes of a .PX into an IndexHeader and back, and checks it against its table.
 * An existing file goes through ReadBytes, Decode and Validate, then ValidateTree for a reader of
 * the tree; New starts a header from nothing, and Encode writes out either kind. Decode keeps its
 * input in raw and Encode starts from that copy, which is how uninterpreted bytes survive a round
 * trip. Both use the offsets in namespace at, so a field added to one of them has to be added to
 * the other.
 */
#include "platform/paradox/format/IndexHeader.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/DamageRules.h"
#include "platform/paradox/format/DataBlock.h"
#include "platform/paradox/format/FixedHeaderLayout.h"

namespace px {
namespace {

// The offsets of the fields only an index has beside the common ones.
namespace at {
using namespace fixed_header;
constexpr size_t kRootBlock = 0x1E;
constexpr size_t kLevels = 0x20;
constexpr size_t kKeyFieldCount = 0x21;
constexpr size_t kEncryptionKey = 0x25;
constexpr size_t kSyncCounter = IndexHeader::kSyncCounterOffset;
constexpr size_t kModificationCount = 0x49;
// The type and size pairs start right behind the fixed part: pair i is at 0x58 + 2 * i, the third
// one at 0x5C.
constexpr size_t kKeyFields = IndexHeader::kFixedSize;
}  // namespace at

// After the key fields: a run-time pointer to the table name, then its area.
constexpr size_t kNamePointerSize = 4;

// Values seen in every freshly built .PX of the corpus; their meaning is
// unknown (see docs/creating-tables.md). 0x12 equals the table's (3) in every
// index of a table that never held a record, and is one more in those that
// were filled.
constexpr uint16_t kUnknown12Empty = 3;
constexpr uint16_t kUnknown12Filled = 4;
constexpr uint32_t kNewModificationCount = 2;

}  // namespace

// Reads twice, because the length of the whole header stands inside its fixed part.
Status IndexHeader::ReadBytes(File& file, uint64_t file_size, std::vector<uint8_t>* bytes) {
  bytes->assign(kFixedSize, 0);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, 0, *bytes, &present));
  // Cuts the padding off again, so that Validate can tell a short file by the size of raw.
  if (present < kFixedSize) {
    bytes->resize(present);
    return Status::Ok();
  }
  const uint16_t declared = LoadLe16(bytes->data() + at::kHeaderSize);
  // A size field that cannot be right is no read error: the 88 bytes already read are returned,
  // and judging header_size is left to Validate. The test also keeps the second read within the
  // file.
  if (declared <= kFixedSize || declared > file_size) return Status::Ok();
  bytes->resize(declared);
  return ReadPadded(file, 0, *bytes, &present);
}

IndexHeader IndexHeader::Decode(std::span<const uint8_t> bytes) {
  IndexHeader h;
  h.raw.assign(bytes.begin(), bytes.end());
  // The fixed part is decoded from a zero-filled copy, so the loads at constant offsets stay in
  // bounds however short the input is.
  std::vector<uint8_t> fixed(bytes.begin(), bytes.begin() + std::min(bytes.size(), kFixedSize));
  fixed.resize(kFixedSize, 0);
  const uint8_t* b = fixed.data();
  h.record_size = LoadLe16(b + at::kRecordSize);
  h.header_size = LoadLe16(b + at::kHeaderSize);
  h.file_type = b[at::kFileType];
  h.block_size = b[at::kBlockSizeKib] * 1024u;
  h.entry_count = LoadLe32(b + at::kRecordCount);
  h.used_blocks = LoadLe16(b + at::kUsedBlocks);
  h.file_blocks = LoadLe16(b + at::kFileBlocks);
  h.first_block = LoadLe16(b + at::kFirstBlock);
  h.last_block = LoadLe16(b + at::kLastBlock);
  h.unknown12 = LoadLe16(b + at::kUnknown12);
  h.modified_flags1 = b[at::kModifiedFlags1];
  h.root_block = LoadLe16(b + at::kRootBlock);
  h.levels = b[at::kLevels];
  h.key_field_count = LoadLe16(b + at::kKeyFieldCount);
  h.encryption_key = LoadLe32(b + at::kEncryptionKey);
  h.sort_order_id = b[at::kSortOrderId];
  h.modified_flags2 = b[at::kModifiedFlags2];
  h.sync_counter = b[at::kSyncCounter];
  h.version_id = b[at::kVersionId];
  h.max_blocks = LoadLe16(b + at::kMaxBlocks);
  h.modification_count = LoadLe32(b + at::kModificationCount);
  h.first_free_block = LoadLe16(b + at::kFirstFreeBlock);
  h.used_header_bytes = LoadLe16(b + at::kUsedHeaderBytes);
  // The header's own count is not enough to go by: no more pairs are taken than the bytes hold.
  // With 93 bytes that is (93 - 88) / 2 = 2, the odd byte being ignored. The size test comes first
  // because the unsigned subtraction would wrap on shorter input.
  const size_t stored = bytes.size() > at::kKeyFields ? (bytes.size() - at::kKeyFields) / 2 : 0;
  const size_t count = std::min<size_t>(h.key_field_count, stored);
  for (size_t i = 0; i < count; ++i) {
    h.key_fields.push_back({bytes[at::kKeyFields + 2 * i], bytes[at::kKeyFields + 2 * i + 1]});
  }
  return h;
}

// block_size stays 0 here, which Validate refuses, so the builder has to set it along with the
// blocks and counts.
IndexHeader IndexHeader::New(std::span<const FieldDescriptor> key_fields, uint8_t version_id,
                             std::string_view raw_table_name) {
  IndexHeader h;
  h.raw.assign(kNewHeaderSize, 0);
  size_t key_length = 0;
  for (const FieldDescriptor& f : key_fields) {
    h.key_fields.push_back({static_cast<uint8_t>(f.type), f.size_byte});
    key_length += f.length;
  }
  // Key fields of 4 and 8 bytes give entries of 12 + 6 = 18 bytes.
  h.record_size = static_cast<uint16_t>(key_length + kEntryTail);
  h.header_size = kNewHeaderSize;
  h.file_type = kFileType;
  h.unknown12 = NewUnknown12(false);
  h.root_block = 1;  // as BDE's say when they have no block yet
  h.key_field_count = static_cast<uint16_t>(key_fields.size());
  h.version_id = version_id;
  h.modification_count = kNewModificationCount;
  // With three key fields the name starts at 88 + 6 + 4 = 98. The pointer's four bytes stay zero.
  const size_t name_at = at::kKeyFields + 2 * key_fields.size() + kNamePointerSize;
  const size_t name_area = TableHeader::TableNameAreaOfVersion(version_id);
  // A longer name is cut one byte short of the area, so that a zero from the cleared buffer still
  // ends it.
  const size_t name_length = std::min(raw_table_name.size(), name_area - 1);
  std::copy_n(raw_table_name.begin(), name_length, h.raw.begin() + name_at);
  h.used_header_bytes = static_cast<uint16_t>(name_at + name_area);
  return h;
}

uint16_t IndexHeader::NewUnknown12(bool filled) {
  return filled ? kUnknown12Filled : kUnknown12Empty;
}

// Reports the first problem found, and the order matters: the size of raw comes before any field
// is believed, and the key field count is matched with the table's before db.fields is indexed by
// it. The table header has to hold at least that many fields.
Status IndexHeader::Validate(const TableHeader& db, uint64_t file_size,
                             const std::string& path) const {
  const auto wrong = [&](const std::string& why) {
    return Status(StatusCode::kCorrupt, damage::IndexHeaderWrong(path, why));
  };
  if (raw.size() < kFixedSize) return wrong("die Datei ist kürzer als ein Indexkopf");
  if (file_type != kFileType) {
    return wrong("die Datei ist kein Primärindex (Dateityp " + NumberText(file_type) + ")");
  }
  const uint32_t block_kib = block_size / 1024;
  if (block_kib < 1 || block_kib > kMaxBlockSize / 1024) {
    return wrong("die Blockgröße " + NumberText(block_kib) + " KiB ist ungültig");
  }
  if (key_field_count != db.key_field_count) {
    return wrong("er hat " + NumberText(key_field_count) + " Schlüsselfelder, die Tabelle " +
                 NumberText(db.key_field_count));
  }
  // Three key fields need a header of at least 88 + 6 = 94 bytes. The last condition catches a
  // count that Decode had to cut because the bytes ended early.
  if (header_size < kFixedSize + 2 * size_t{key_field_count} || header_size > file_size ||
      key_fields.size() != key_field_count) {
    return wrong("die Kopfgröße " + NumberText(header_size) + " ist ungültig");
  }
  size_t key_length = 0;
  for (size_t i = 0; i < key_field_count; ++i) {
    const FieldDescriptor& f = db.fields[i];
    // Compares the size byte and not the length: BCD fields take 17 bytes each even when their
    // decimals differ.
    if (key_fields[i] != KeyField{static_cast<uint8_t>(f.type), f.size_byte}) {
      return wrong("Schlüsselfeld " + NumberText(i + 1) +
                   " hat einen anderen Typ oder eine andere Größe als in der Tabelle");
    }
    key_length += f.length;
  }
  if (record_size != key_length + kEntryTail) {
    return wrong("die Eintragslänge " + NumberText(record_size) +
                 " ist nicht Schlüssellänge + 6 (" + NumberText(key_length + kEntryTail) + ")");
  }
  // The block size check above has ruled out 0, from which this unsigned subtraction would wrap
  // and let any entry pass.
  if (record_size > block_size - DataBlock::kHeaderSize) {
    return wrong("ein Eintrag ist größer als ein Block");
  }
  return Status::Ok();
}

Status IndexHeader::ValidateTree(uint64_t file_size, const std::string& path) const {
  const uint64_t present = BlocksInFile(file_size);
  // Refuses only a count above what the file holds; blocks at the end that the header does not
  // name are accepted.
  if (file_blocks > present) {
    return Status(StatusCode::kCorrupt,
                  damage::IndexHeaderWrong(path, "der Kopf nennt " + NumberText(file_blocks) +
                                                     " Blöcke, die Datei enthält nur " +
                                                     NumberText(present)));
  }
  if (auto why = ImplausibleLevels()) {
    return Status(StatusCode::kCorrupt, damage::IndexDamaged(path, *why));
  }
  return Status::Ok();
}

std::optional<std::string> IndexHeader::ImplausibleLevels() const {
  // 0, an index without a tree, passes like any level up to 16; 17 is the first one refused.
  if (levels <= kMaxLevels) return std::nullopt;
  return "der Kopf nennt unplausible " + NumberText(levels) + " Ebenen";
}

uint64_t IndexHeader::BlocksInFile(uint64_t file_size) const {
  // Guards the division by zero and the unsigned subtraction below.
  if (block_size == 0 || file_size <= header_size) return 0;
  // Rounds up: a file of 5000 bytes with a header and blocks of 2048 gives 4999 / 2048 = 2, one
  // full block and one of 904 bytes.
  return (file_size - header_size + block_size - 1) / block_size;
}

std::vector<uint8_t> IndexHeader::Encode() const {
  std::vector<uint8_t> out = raw;
  // The largest of the three, so that every store below lands in the buffer even when header_size
  // is 0 or raw came from a short file. A longer raw is not cut.
  const size_t needed =
      std::max({size_t{header_size}, kFixedSize, at::kKeyFields + 2 * key_fields.size()});
  if (out.size() < needed) out.resize(needed, 0);
  uint8_t* b = out.data();
  StoreLe16(b + at::kRecordSize, record_size);
  StoreLe16(b + at::kHeaderSize, header_size);
  b[at::kFileType] = file_type;
  // Whole KiB are stored, so block_size has to be a multiple of 1024 or the remainder is lost.
  b[at::kBlockSizeKib] = static_cast<uint8_t>(block_size / 1024);
  StoreLe32(b + at::kRecordCount, entry_count);
  StoreLe16(b + at::kUsedBlocks, used_blocks);
  StoreLe16(b + at::kFileBlocks, file_blocks);
  StoreLe16(b + at::kFirstBlock, first_block);
  StoreLe16(b + at::kLastBlock, last_block);
  StoreLe16(b + at::kUnknown12, unknown12);
  b[at::kModifiedFlags1] = modified_flags1;
  StoreLe16(b + at::kRootBlock, root_block);
  b[at::kLevels] = levels;
  StoreLe16(b + at::kKeyFieldCount, key_field_count);
  StoreLe32(b + at::kEncryptionKey, encryption_key);
  b[at::kSortOrderId] = sort_order_id;
  b[at::kModifiedFlags2] = modified_flags2;
  b[at::kSyncCounter] = sync_counter;
  b[at::kVersionId] = version_id;
  StoreLe16(b + at::kMaxBlocks, max_blocks);
  StoreLe32(b + at::kModificationCount, modification_count);
  StoreLe16(b + at::kFirstFreeBlock, first_free_block);
  StoreLe16(b + at::kUsedHeaderBytes, used_header_bytes);
  // Goes by key_fields, not key_field_count; whoever changes one has to keep the other in step.
  for (size_t i = 0; i < key_fields.size(); ++i) {
    b[at::kKeyFields + 2 * i] = key_fields[i].type;
    b[at::kKeyFields + 2 * i + 1] = key_fields[i].size_byte;
  }
  return out;
}

}  // namespace px
