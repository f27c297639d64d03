/*
 * Turns a table definition into a checked plan from which the files of a table can be written, or
 * refuses it with a German message naming the table. Plan() runs a fixed series of steps on a
 * single object; each step reads the definition and what earlier steps stored, so their order
 * matters: the code page comes before the password and the names, the field descriptors before the
 * codec, and the header copy comes last. The first refusal ends the planning. Afterwards the const
 * methods turn the stored plan, plus the counts known after loading, into header bytes, an index
 * description and .VAL bytes. Nothing here touches the disk.
 */
#include "platform/paradox/create/TableLayout.h"

#include <algorithm>
#include <ctime>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/ValidityChecks.h"
#include "platform/paradox/text/CaseFold.h"
#include "platform/paradox/text/CodePage.h"
#include "platform/paradox/text/SortOrder.h"

namespace px {
namespace {

constexpr size_t kMaxFieldNameLength = 25;  // characters, as Paradox allows
// In bytes, whereas the block sizes in the definition are in KiB.
constexpr uint32_t kDefaultIndexBlockSize = 2048;
constexpr uint8_t kKeyedTable = 0;
constexpr uint8_t kUnkeyedTable = 2;

// Header values copied from BDE-written tables of the corpus; see
// docs/creating-tables.md for where each comes from.
constexpr uint16_t kUnknown12 = 3;
constexpr uint32_t kEncryptionMarker = 0xFF00FF00;
// Also given to the .PX as its sync_counter in index_layout(), so table and index start with the
// same number.
constexpr uint8_t kChangeCount1 = 2;  // >= 2, or BDE ignores the index
// EncodeValidityChecks() writes the same value into the .VAL, so a change here changes both files.
constexpr uint8_t kChangeCount2 = 1;
constexpr uint16_t kUnknown3E = 0x0F1F;
constexpr uint8_t kUnknown56 = 0x20;
constexpr uint16_t kUnknown6C = 0x0101;
constexpr uint16_t kChangeCount4 = 1;

// Takes KiB, not bytes. 0 is not a valid size, so a caller for whom 0 means "default" has to sort
// that case out first, as PlanIndexBlocks() does.
bool ValidBlockSize(uint32_t kib) {
  return kib == 1 || kib == 2 || kib == 4 || kib == 8 || kib == 16 || kib == 32;
}

// The size of types that have only one; 0 for the others.
uint8_t FixedSize(FieldType type) {
  // The 0 for other types doubles as a signal: PlanFieldSize() fills in a missing size only where
  // this returns something else.
  switch (type) {
    case FieldType::kShort:
      return 2;
    case FieldType::kDate:
    case FieldType::kLong:
    case FieldType::kTime:
    case FieldType::kAutoIncrement:
      return 4;
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      return 8;
    case FieldType::kLogical:
      return 1;
    default:
      return 0;
  }
}

// The size bytes Paradox allows for types of several sizes.
bool SizeAllowed(FieldType type, uint8_t size) {
  // BCD accepts 0 because its size byte counts decimals, and none is a legal number of them. Types
  // of a single size fall to the default branch, which takes exactly that size: a Long passes with
  // 4 and fails with 8.
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kBytes:
      return size >= 1;
    case FieldType::kMemo:
      return size >= 11 && size <= 250;  // a leader of 1 to 240 bytes
    case FieldType::kBlob:
    case FieldType::kFormattedMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return size >= 10 && size <= 250;  // a leader of 0 to 240 bytes
    case FieldType::kBcd:
      return size <= 32;
    default:
      return size == FixedSize(type);
  }
}

// The characters Paradox does not take in a field name.
bool FieldNameAllowed(const std::string& name) {
  // front() needs a name that is not empty; PlanFieldName() refuses empty ones before it calls
  // this. "#" is refused only as the whole name, so "#1" passes. In the control-character test
  // below, the cast to unsigned char matters: where char is signed, the UTF-8 bytes of an umlaut
  // would be negative and count as below 0x20.
  if (name.front() == ' ' || name == "#" || name.find("->") != std::string::npos) return false;
  return name.find_first_of("[]{}()") == std::string::npos &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

// Adds the closing period itself, so callers pass `why` without one. It needs db_path_, which
// Plan() therefore sets before the first step.
Status TableLayout::Refuse(StatusCode code, const std::string& why) const {
  return Status(code, "Die Tabelle '" + db_path_ + "' kann nicht angelegt werden: " + why + ".");
}

// Works on a local object that reaches the caller only if all steps succeed, so a half-planned
// layout is never handed out.
StatusOr<TableLayout> TableLayout::Plan(const std::string& db_path, const TableSpec& definition) {
  TableLayout layout;
  layout.db_path_ = db_path;
  layout.definition_ = definition;
  PX_RETURN_IF_ERROR(layout.PlanFormat());
  PX_RETURN_IF_ERROR(layout.PlanLanguage());
  PX_RETURN_IF_ERROR(layout.PlanEncryption());
  // The clock is read once and the result kept, because the header and the .VAL must carry the
  // same time; reading it again for the second file could give another second.
  layout.update_time_ = definition.update_time != 0 ? definition.update_time
                                                    : static_cast<uint32_t>(std::time(nullptr));
  PX_RETURN_IF_ERROR(layout.PlanNames());
  PX_RETURN_IF_ERROR(layout.PlanFields());
  // Comes last because the header takes copies of the names, descriptors, record size and key;
  // anything planned later would not reach it.
  PX_RETURN_IF_ERROR(layout.PlanHeader());
  return layout;
}

Status TableLayout::PlanFormat() {
  // This byte goes into the header, the .PX and the .VAL, and also decides how the .VAL marks a
  // required field.
  switch (definition_.level) {
    case TableLevel::k4:
      version_id_ = 0x09;
      break;
    case TableLevel::k5:
      version_id_ = 0x0B;
      break;
    case TableLevel::k7:
      version_id_ = 0x0C;
      break;
    default:
      return Refuse(StatusCode::kUnsupported, "Tabellen der Stufe " +
                                                  std::string(LevelName(definition_.level)) +
                                                  " legen wir nicht an");
  }
  // Later steps multiply this by 1024 without checking. After this test block_size() is at most
  // 32768.
  if (!ValidBlockSize(definition_.block_size_kib)) {
    return Refuse(StatusCode::kInvalidValue, "Blöcke von " +
                                                 std::to_string(definition_.block_size_kib) +
                                                 " KiB gibt es nicht (1, 2, 4, 8, 16 oder 32)");
  }
  return Status::Ok();
}

Status TableLayout::PlanLanguage() {
  const LanguageDriver* driver = FindLanguageDriver(definition_.language_driver);
  if (driver == nullptr) {
    return Refuse(StatusCode::kUnsupported,
                  "den Sprachtreiber '" + definition_.language_driver + "' kennen wir nicht");
  }
  driver_name_ = std::string(driver->name);
  sort_order_id_ = driver->sort_byte;
  // An explicit code page wins over the driver's own; the check against the sort order below is
  // there for the case where the two disagree.
  const int code_page = definition_.code_page != 0 ? definition_.code_page : driver->code_page;
  code_page_ = CodePage::ForNumber(code_page);
  if (code_page_ == nullptr) {
    return Refuse(StatusCode::kUnsupported,
                  "die Codepage " + std::to_string(code_page) + " wird nicht unterstützt");
  }
  const SortOrder& order = SortOrder::ForName(driver->name);
  // An order made for one code page would sort the bytes of another wrongly. If the driver's order
  // is for 850 and the definition asks for 1252, the table is refused. Unknown and binary orders
  // are exempt from the comparison.
  if (order.known() && !order.binary() && order.code_page() != code_page) {
    return Refuse(StatusCode::kInvalidValue,
                  "der Sprachtreiber '" + driver_name_ + "' ordnet Texte der Codepage " +
                      std::to_string(order.code_page()) + ", nicht der Codepage " +
                      std::to_string(code_page));
  }
  return Status::Ok();
}

Status TableLayout::PlanEncryption() {
  // Without a password encryption_key_ stays 0, which PlanHeader() reads as "not encrypted".
  if (definition_.password.empty()) return Status::Ok();
  // The key is derived from the password's bytes in the table's code page, not from its UTF-8
  // form, so PlanLanguage() must have run.
  auto stored = code_page_->FromUtf8(definition_.password);
  if (!stored) {
    return Refuse(StatusCode::kInvalidValue,
                  "das Kennwort enthält Zeichen, die die Codepage " +
                      std::to_string(code_page_->number()) + " nicht kennt");
  }
  encryption_key_ = cipher::PasswordKey(*stored);
  return Status::Ok();
}

Status TableLayout::PlanNames() {
  const std::string name = BaseName(db_path_);
  const size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  // A name without a dot has an empty extension and is refused here too, so `dot` is a real
  // position in the code below.
  if (extension != ".db" && extension != ".DB" && extension != ".Db" && extension != ".dB") {
    return Refuse(StatusCode::kInvalidValue, "der Dateiname muss auf .db enden");
  }
  if (dot == 0) return Refuse(StatusCode::kInvalidValue, "der Dateiname ist leer");
  // Companions follow the spelling of the table's own extension.
  const bool lower = extension == ".db";
  // Cut from the full path, so the companions land in the table's directory. "dir/long.db" gives
  // "dir/long.px", while the mixed "dir/Long.Db" gives "dir/Long.PX": only an all-lowercase
  // extension yields lowercase companions.
  const std::string stem = db_path_.substr(0, db_path_.size() - extension.size());
  index_path_ = keyed() ? stem + (lower ? ".px" : ".PX") : "";
  // An empty companion path means the table has no such file; one required field or one default is
  // enough to need a .VAL.
  const bool checks = std::any_of(
      definition_.fields.begin(), definition_.fields.end(),
      [](const FieldDefinition& f) { return f.required || !f.default_value.is_null(); });
  checks_path_ = checks ? stem + (lower ? ".val" : ".VAL") : "";
  const bool blobs = std::any_of(definition_.fields.begin(), definition_.fields.end(),
                                 [](const FieldDefinition& f) { return IsBlobType(f.type); });
  blobs_path_ = blobs ? stem + (lower ? ".mb" : ".MB") : "";

  // The name areas of the headers keep the file names, in the table's code page.
  const size_t name_area = TableHeader::TableNameArea(definition_.level);
  auto raw_name = code_page_->FromUtf8(name);
  // The test is >=, so at least one byte of the area stays free after the name. An embedded NUL is
  // refused because it would end the name early for a reader that stops there.
  if (!raw_name || raw_name->find('\0') != std::string::npos || raw_name->size() >= name_area) {
    return Refuse(StatusCode::kInvalidValue,
                  "der Dateiname passt nicht in den Tabellenkopf (höchstens " +
                      std::to_string(name_area - 1) + " Zeichen der Codepage " +
                      std::to_string(code_page_->number()) + ")");
  }
  raw_table_name_ = *raw_name;
  if (keyed()) {
    // The .PX names itself with the table's base name and ".PX" in
    // capitals, whatever the spelling of the files (every corpus index BDE
    // built: "long.PX" beside long.px).
    raw_index_name_ = *code_page_->FromUtf8(name.substr(0, dot) + ".PX");
    // ".PX" is as long as the extension it replaces, so a name that passed the length check above
    // still fits.
    raw_index_name_.resize(std::min(raw_index_name_.size(), name_area - 1));
  }
  return Status::Ok();
}

Status TableLayout::PlanFields() {
  const auto& definitions = definition_.fields;
  if (definitions.empty() || definitions.size() > TableHeader::kMaxFields) {
    return Refuse(StatusCode::kInvalidValue,
                  "eine Tabelle hat 1 bis 255 Felder, nicht " + std::to_string(definitions.size()));
  }
  // Must come before key_order_ is built, which takes the first key_field_count descriptors by
  // iterator and would run past the end with a larger count.
  if (definition_.key_field_count > definitions.size()) {
    return Refuse(StatusCode::kInvalidValue, "der Schlüssel soll " +
                                                 std::to_string(definition_.key_field_count) +
                                                 " Felder umfassen, die Tabelle hat nur " +
                                                 std::to_string(definitions.size()));
  }
  // The running record length is kept in 32 bits and narrowed to 16 only after the check against
  // the block size.
  uint32_t offset = 0;
  for (size_t i = 0; i < definitions.size(); ++i) {
    PX_RETURN_IF_ERROR(PlanField(i, &offset));
  }
  // These are the same 6 bytes that records_per_block() sets aside. With 2 KiB blocks a record may
  // have up to 2048 - 6 = 2042 bytes. The check also guarantees that records_per_block() is at
  // least 1 and that the length fits record_size_.
  if (offset > block_size() - 6) {
    return Refuse(StatusCode::kInvalidValue, "ein Datensatz hat " + std::to_string(offset) +
                                                 " Bytes und passt nicht in einen Block von " +
                                                 std::to_string(definition_.block_size_kib) +
                                                 " KiB");
  }
  record_size_ = static_cast<uint16_t>(offset);
  // The codec needs the finished descriptors, EncodeDefaults() needs the codec, and
  // PlanIndexBlocks() needs the key order for the key length, so these steps cannot be swapped.
  codec_ = std::make_unique<RecordCodec>(fields_, field_names_, *code_page_, db_path_, nullptr);
  key_order_ = std::make_unique<KeyOrder>(
      std::vector<FieldDescriptor>(fields_.begin(), fields_.begin() + definition_.key_field_count),
      SortOrder::ForName(driver_name_));
  PX_RETURN_IF_ERROR(EncodeDefaults());
  return PlanIndexBlocks();
}

std::string TableLayout::FieldLabel(size_t i) const {
  return "Feld " + std::to_string(i + 1) + " '" + definition_.fields[i].name + "'";
}

// Must be called for i = 0, 1, 2 ... in turn: descriptors are appended, so their position matches
// the definition only in that order, and each field starts where the previous one ended.
Status TableLayout::PlanField(size_t i, uint32_t* offset) {
  const FieldDefinition& def = definition_.fields[i];
  auto raw_name = PlanFieldName(i);
  if (!raw_name.ok()) return raw_name.status();
  auto size = PlanFieldSize(i);
  if (!size.ok()) return size.status();
  PX_RETURN_IF_ERROR(CheckFieldRole(i));
  FieldDescriptor d;
  d.type = def.type;
  d.size_byte = size.value();
  // The size byte and the bytes taken in the record are different things: for BCD the size byte
  // holds the decimals. Offsets must therefore add up lengths, not sizes.
  d.length = StoredFieldLength(def.type, size.value());
  d.offset = *offset;
  d.raw_name = std::move(raw_name.value());
  // Field numbers start at 1, while the index i and the .VAL entries start at 0.
  d.field_number = static_cast<uint16_t>(i + 1);
  *offset += d.length;
  fields_.push_back(std::move(d));
  field_names_.push_back(def.name);
  return Status::Ok();
}

StatusOr<std::string> TableLayout::PlanFieldName(size_t i) const {
  const auto& definitions = definition_.fields;
  const FieldDefinition& def = definitions[i];
  const std::string field = FieldLabel(i);
  if (def.name.empty()) {
    return Refuse(StatusCode::kInvalidValue, "Feld " + std::to_string(i + 1) + " hat keinen Namen");
  }
  auto raw_name = code_page_->FromUtf8(def.name);
  if (!raw_name) {
    return Refuse(StatusCode::kInvalidValue,
                  field + ": der Name enthält Zeichen, die die Codepage " +
                      std::to_string(code_page_->number()) + " nicht kennt");
  }
  // The length is measured on the converted name, so an "ü" that takes two bytes in UTF-8 counts
  // as one in a single-byte code page. The forbidden characters are all ASCII and can be looked
  // for in the UTF-8 form.
  if (raw_name->size() > kMaxFieldNameLength || !FieldNameAllowed(def.name)) {
    return Refuse(StatusCode::kInvalidValue,
                  field +
                      ": Feldnamen haben höchstens 25 Zeichen, beginnen nicht mit einem "
                      "Leerzeichen und enthalten weder Klammern noch '->'");
  }
  // Comparing with earlier fields is enough, since each pair is met when its later field is
  // planned. Case is ignored, so "Name" and "NAME" clash.
  for (size_t j = 0; j < i; ++j) {
    if (EqualsIgnoreCase(definitions[j].name, def.name)) {
      return Refuse(StatusCode::kInvalidValue,
                    field + ": den Namen trägt schon Feld " + std::to_string(j + 1));
    }
  }
  return *raw_name;
}

StatusOr<uint8_t> TableLayout::PlanFieldSize(size_t i) const {
  const FieldDefinition& def = definition_.fields[i];
  const std::string field = FieldLabel(i);
  const std::string type_name(FieldTypeName(def.type));
  if (!IsKnownFieldType(static_cast<uint8_t>(def.type))) {
    return Refuse(StatusCode::kInvalidValue, field + ": unbekannter Feldtyp");
  }
  if (!FieldTypeAllowedAt(def.type, definition_.level)) {
    return Refuse(StatusCode::kUnsupported,
                  field + ": den Typ " + type_name + " kennen Tabellen der Stufe " +
                      std::string(LevelName(definition_.level)) + " nicht");
  }
  uint8_t size = def.size;
  // A Long given as 0 becomes 4. An Alpha given as 0 stays 0 and is refused below, while a BCD
  // given as 0 stays 0 and is accepted as having no decimals.
  if (size == 0 && FixedSize(def.type) != 0) size = FixedSize(def.type);
  if (!SizeAllowed(def.type, size)) {
    return Refuse(StatusCode::kInvalidValue, field + ": die Größe " + std::to_string(def.size) +
                                                 " passt nicht zum Typ " + type_name);
  }
  return size;
}

// What the field's type allows it to be: part of the key, the table's one
// Autoincrement field, a field with a default.
Status TableLayout::CheckFieldRole(size_t i) {
  // Not const, unlike the other per-field checks: it remembers the Autoincrement field when it
  // meets it, and a second one is recognized by that memory.
  const FieldDefinition& def = definition_.fields[i];
  const std::string field = FieldLabel(i);
  const std::string type_name(FieldTypeName(def.type));
  if (i < definition_.key_field_count && IsBlobType(def.type)) {
    return Refuse(StatusCode::kUnsupported,
                  field + ": ein Feld vom Typ " + type_name + " kann nicht zum Schlüssel gehören");
  }
  if (def.type == FieldType::kAutoIncrement) {
    if (auto_increment_field_) {
      return Refuse(StatusCode::kInvalidValue, field +
                                                   ": eine Tabelle hat höchstens ein Feld "
                                                   "vom Typ Zähler");
    }
    auto_increment_field_ = i;
  }
  // Settles only whether the type may have a default. Whether the value fits the field is left to
  // EncodeDefaults(), because the codec does not exist until all fields are planned.
  if (!def.default_value.is_null() &&
      (IsBlobType(def.type) || def.type == FieldType::kAutoIncrement)) {
    return Refuse(StatusCode::kUnsupported,
                  field + ": ein Feld vom Typ " + type_name + " kann keinen Vorgabewert haben");
  }
  return Status::Ok();
}

// Defaults must be values their fields can hold; the bytes are kept for
// the .VAL.
Status TableLayout::EncodeDefaults() {
  const auto& definitions = definition_.fields;
  // One slot per field, so the index matches fields_; an empty slot means no default.
  default_bytes_.assign(definitions.size(), std::nullopt);
  for (size_t i = 0; i < definitions.size(); ++i) {
    if (definitions[i].default_value.is_null()) continue;
    // The buffer has the field's length in a record and starts zeroed, and the codec writes into
    // it in place.
    std::vector<uint8_t>& bytes = default_bytes_[i].emplace(fields_[i].length, 0);
    Status encoded = codec_->EncodeFieldBytes(i, definitions[i].default_value, bytes);
    // Rebuilt to say that the default is at fault rather than a record; the status code is kept.
    if (!encoded.ok()) return Status(encoded.code(), "Vorgabewert: " + encoded.message());
  }
  return Status::Ok();
}

Status TableLayout::PlanIndexBlocks() {
  // For an unkeyed table index_block_size_ stays 0, and a requested index block size is not looked
  // at.
  if (!keyed()) return Status::Ok();
  const size_t key_length = key_order_->key_length();
  const uint32_t wanted = definition_.index_block_size_kib;
  if (wanted != 0 && !ValidBlockSize(wanted)) {
    return Refuse(StatusCode::kInvalidValue,
                  "Indexblöcke von " + std::to_string(wanted) + " KiB gibt es nicht");
  }
  index_block_size_ =
      IndexBuilder::BlockSizeFor(key_length, wanted != 0 ? wanted * 1024 : kDefaultIndexBlockSize);
  // 0 means that no block size suits the key. Without a request the size may grow: starting from
  // 2048, a result of 4096 is accepted. An explicit request must be met exactly, so asking for 2
  // KiB and getting 4096 is refused instead of silently changed.
  if (index_block_size_ == 0 || (wanted != 0 && index_block_size_ != wanted * 1024)) {
    return Refuse(StatusCode::kInvalidValue,
                  "der Schlüssel (" + std::to_string(key_length) +
                      " Bytes) ist zu lang für zwei Einträge in einem Indexblock");
  }
  return Status::Ok();
}

Status TableLayout::PlanHeader() {
  TableHeader& h = header_;
  h.level = definition_.level;
  h.version_id = version_id_;
  h.record_size = record_size_;
  h.file_type = keyed() ? kKeyedTable : kUnkeyedTable;
  h.block_size = block_size();
  h.unknown_12 = kUnknown12;
  h.key_field_count = static_cast<uint16_t>(definition_.key_field_count);
  h.encryption_marker = kEncryptionMarker;
  h.sort_order_id = sort_order_id_;
  h.change_count1 = kChangeCount1;
  h.change_count2 = kChangeCount2;
  // Encrypted tables of the corpus have 0 here, all others 0x0F1F.
  h.unknown_3e = encryption_key_ != 0 ? 0 : kUnknown3E;
  h.unknown_56 = kUnknown56;
  // The version byte in the low half, 1 in the high half: level 7 with 0x0C gives 0x010C.
  h.version_word = static_cast<uint16_t>(0x0100 + version_id_);
  h.version_word_again = h.version_word;
  h.encryption_key = encryption_key_;
  h.update_time = update_time_;
  h.code_page = static_cast<uint16_t>(code_page_->number());
  h.code_page_in_header = true;
  h.unknown_6c = kUnknown6C;
  h.change_count4 = kChangeCount4;
  h.sort_order_name = driver_name_;
  h.raw_table_name = raw_table_name_;
  h.fields = fields_;
  // Has to follow the assignments of names and fields, whose space it lays out; header_size is
  // read only after it has succeeded.
  if (!h.PlaceVariablePart()) {
    return Refuse(StatusCode::kInvalidValue, "der Tabellenkopf wird zu groß");
  }
  header_size_ = h.header_size;
  return Status::Ok();
}

// Fills the counts into a copy, so the planned header stays as it is and this can be called again
// with other counts.
std::vector<uint8_t> TableLayout::EncodeHeader(const TableCounts& counts) const {
  TableHeader h = header_;
  h.num_records = counts.records;
  h.used_blocks = counts.blocks;
  h.file_blocks = counts.blocks;
  // Blocks are numbered from 1 and form one chain, so 0 stands for "none". Five blocks give first
  // 1 and last 5; an empty table gives 0 for both.
  h.first_block = counts.blocks ? 1 : 0;
  h.last_block = counts.blocks;
  h.max_blocks = counts.blocks;  // the block count in every corpus table
  h.auto_increment = counts.auto_increment;
  return h.Encode();
}

IndexLayout TableLayout::index_layout() const {
  IndexLayout layout;
  // The key is made of the leading fields, so the first key_field_count descriptors describe an
  // index key completely.
  layout.key_fields.assign(fields_.begin(), fields_.begin() + definition_.key_field_count);
  layout.block_size = index_block_size_;
  layout.version_id = version_id_;
  layout.sort_order_id = sort_order_id_;
  layout.sync_counter = kChangeCount1;
  // BDE is said to leave the .PX of an encrypted table plain; every reader
  // decides by the .PX's own header.
  layout.encryption_key = 0;
  layout.raw_table_name = raw_index_name_;
  return layout;
}

std::vector<uint8_t> TableLayout::EncodeValidityChecks() const {
  ValidityChecksFile file;
  file.change_count = kChangeCount2;
  file.version = version_id_;
  // The table's update time and its hiFieldID tie the file to the table.
  file.update_time = update_time_;
  // One more than the highest field number: a table with three fields, numbered 1 to 3, gets 4.
  file.high_field_id = static_cast<uint16_t>(fields_.size() + 1);
  file.footer = ValidityChecksFile::FooterFor(
      fields_, static_cast<uint16_t>(definition_.key_field_count), raw_table_name_, version_id_);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldDefinition& def = definition_.fields[i];
    // Fields with neither rule get no entry, so an entry is matched to its field by the stored
    // number, not by its position in the list.
    if (!def.required && !default_bytes_[i]) continue;
    ValidityChecksFile::Entry& entry = file.entries.emplace_back();
    entry.field = static_cast<uint8_t>(i);
    entry.required = def.required ? ValidityChecksFile::RequiredFlag(version_id_) : 0;
    // Stays empty for a field that is merely required.
    entry.default_value = default_bytes_[i];
  }
  return file.Encode();
}

}  // namespace px
