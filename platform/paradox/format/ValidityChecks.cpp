/*
 * Splits a .VAL file into header, entries, the bytes between and footer, puts them together again,
 * and turns the entries into checks per field. Reading is positional: DecodeEntry moves one shared
 * cursor through the file, so an entry's length depends on its non-zero pointers and on the
 * table's field lengths. EncodeEntry therefore has to write the parts in the order in which
 * DecodeEntry takes them. Parse runs Decode first, then compares the change counter, then the
 * footer, and only then lets Interpret decode the stored values.
 */
#include "platform/paradox/format/ValidityChecks.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/text/CodePage.h"

namespace px {
namespace {

using Entry = ValidityChecksFile::Entry;

// Where each header field sits.
namespace header_at {
constexpr size_t kChangeCount = 0;
constexpr size_t kVersion = 1;
constexpr size_t kEntryCount = 2;
constexpr size_t kUpdateTime = 3;
constexpr size_t kHighFieldId = 7;
// Four bytes, little-endian, so 9 to 12; what follows up to 0x34 is not interpreted here and only
// travels along in `header`.
constexpr size_t kFooter = 9;
}  // namespace header_at

// Where each part of an entry's fixed part sits. Presence of each optional
// part is a non-zero "pointer".
namespace entry_at {
constexpr size_t kField = 0x00;
constexpr size_t kRequired = 0x02;
constexpr size_t kLookupPointer = 0x04;
constexpr size_t kMinimumPointer = 0x0C;
constexpr size_t kMaximumPointer = 0x10;
constexpr size_t kDefaultPointer = 0x14;
constexpr size_t kPicturePointer = 0x18;
}  // namespace entry_at

// The values follow the lookup in this order, each as long as its field.
constexpr std::pair<size_t, std::optional<std::vector<uint8_t>> Entry::*> kValueParts[] = {
    {entry_at::kMinimumPointer, &Entry::minimum},
    {entry_at::kMaximumPointer, &Entry::maximum},
    {entry_at::kDefaultPointer, &Entry::default_value}};

// Level 4 and later end with a footer; the header says where it starts.
constexpr uint8_t kFirstVersionWithFooter = 0x09;
// The footer: field count, key field count, bytes from the table name on,
// then per field its number, then per field its type and size byte, then
// the table name area and the field names.
constexpr size_t kFooterCountsSize = 6;

// BDE wrote 1 in level 4 and 5 files and 0xFF in the current level 7 one
// (the other, with 1, belongs to an older structure of its table).
constexpr uint8_t kRequired = 1;
constexpr uint8_t kRequiredLevel7 = 0xFF;

// `why` is only a fragment: Parse adds the file's path and the final full stop.
Status Damaged(const std::string& why) {
  return Status(StatusCode::kCorrupt, why);
}

void Append16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

// A NUL-terminated text from at most `size` bytes, without its NUL.
std::string_view UpToNul(const uint8_t* start, size_t size) {
  // A text may fill its area without a NUL, so the search stops at `size`. The view points into
  // the caller's bytes and lives no longer than they do.
  const void* nul = std::memchr(start, 0, size);
  const size_t length = nul ? static_cast<const uint8_t*>(nul) - start : size;
  return {reinterpret_cast<const char*>(start), length};
}

// Reads the entry at *pos into entries->back(), part by part, so that on
// damage the parts before it stay.
Status DecodeEntry(std::span<const uint8_t> bytes, std::span<const FieldDescriptor> fields,
                   size_t number, size_t* pos, std::vector<Entry>* entries) {
  const std::string which = "Eintrag " + std::to_string(number);
  if (*pos + ValidityChecksFile::kEntryFixedSize > bytes.size()) {
    return Damaged(which + " reicht über das Dateiende");
  }
  const uint8_t* fixed = bytes.data() + *pos;
  const size_t field = fixed[entry_at::kField];
  // Checked before the entry is added, so every entry in the list has a field that indexes
  // `fields`; Parse relies on this when it picks the FieldCheck.
  if (field >= fields.size()) {
    return Damaged(which + " nennt das unbekannte Feld " + std::to_string(field + 1));
  }
  Entry& entry = entries->emplace_back();
  std::copy_n(fixed, entry.fixed.size(), entry.fixed.begin());
  entry.field = static_cast<uint8_t>(field);
  entry.required = fixed[entry_at::kRequired];
  *pos += ValidityChecksFile::kEntryFixedSize;

  if (LoadLe32(fixed + entry_at::kLookupPointer) != 0) {
    if (*pos + ValidityChecksFile::kLookupSize > bytes.size()) {
      return Damaged(which + ": Nachschlagetabelle fehlt");
    }
    entry.lookup.emplace();
    std::copy_n(bytes.data() + *pos, entry.lookup->size(), entry.lookup->begin());
    *pos += ValidityChecksFile::kLookupSize;
  }
  // The file stores no length for a value. With a 4-byte field, a first entry at 53 with a minimum
  // and a default has its values at 81 and 85 and ends at 89; a wrong length would shift
  // everything after it.
  const size_t value_size = fields[field].length;
  for (auto [pointer, part] : kValueParts) {
    if (LoadLe32(fixed + pointer) == 0) continue;
    if (*pos + value_size > bytes.size()) return Damaged(which + ": ein Wert fehlt");
    (entry.*part).emplace(bytes.begin() + *pos, bytes.begin() + *pos + value_size);
    *pos += value_size;
  }
  if (LoadLe32(fixed + entry_at::kPicturePointer) != 0) {
    if (*pos >= bytes.size()) return Damaged(which + ": Eingabemaske fehlt");
    const uint8_t* start = bytes.data() + *pos;
    // The picture is the one part whose length only its NUL tells, so without one the next entry's
    // start is unknown.
    if (std::memchr(start, 0, bytes.size() - *pos) == nullptr) {
      return Damaged(which + ": Eingabemaske endet nicht");
    }
    entry.picture = std::string(UpToNul(start, bytes.size() - *pos));
    *pos += entry.picture->size() + 1;
  }
  return Status::Ok();
}

// Appends `part` and sets its pointer: kept when the entry read one, else
// the part's own offset, which is as good as any non-zero value.
void AppendPart(std::span<const uint8_t> part, size_t pointer, std::vector<uint8_t>* out,
                size_t entry_start) {
  // `at` points into the buffer of `out`, so the pointer is set before the insert, which may move
  // that buffer. The size before the insert is where the part will start: 81 for the first part of
  // an entry at 53.
  uint8_t* at = out->data() + entry_start + pointer;
  if (LoadLe32(at) == 0) StoreLe32(at, static_cast<uint32_t>(out->size()));
  out->insert(out->end(), part.begin(), part.end());
}

void EncodeEntry(const Entry& entry, std::vector<uint8_t>* out) {
  const size_t start = out->size();
  // Starting from the bytes as read keeps the uninterpreted ones and the old pointers, which a
  // byte-exact round trip needs.
  out->insert(out->end(), entry.fixed.begin(), entry.fixed.end());
  (*out)[start + entry_at::kField] = entry.field;
  (*out)[start + entry_at::kRequired] = entry.required;
  // Clears a pointer left over in `fixed` from a part since removed; otherwise a reader would
  // expect that part and lose its place. The address is taken anew at each call because appending
  // may move the buffer.
  const auto absent = [&](size_t pointer) { StoreLe32(out->data() + start + pointer, 0); };

  if (entry.lookup) {
    AppendPart(*entry.lookup, entry_at::kLookupPointer, out, start);
  } else {
    absent(entry_at::kLookupPointer);
  }
  for (auto [pointer, part] : kValueParts) {
    if ((entry.*part).has_value()) {
      AppendPart(*(entry.*part), pointer, out, start);
    } else {
      absent(pointer);
    }
  }
  if (entry.picture) {
    const std::string& picture = *entry.picture;
    const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(picture.c_str()),
                                        picture.size() + 1);  // with its NUL
    AppendPart(text, entry_at::kPicturePointer, out, start);
  } else {
    absent(entry_at::kPicturePointer);
  }
}

// What one entry says of its field, in the table's terms; only the parts
// present change `check`, as a later entry for the same field adds to it.
Status Interpret(const Entry& entry, const RecordCodec& codec, const CodePage& code_page,
                 FieldCheck* check) {
  // Any non-zero byte counts, so 1 and 0xFF both mean required.
  check->required = entry.required != 0;
  if (entry.lookup) {
    check->lookup_table =
        code_page.ToUtf8(UpToNul(entry.lookup->data(), ValidityChecksFile::kLookupNameSize));
  }
  for (auto [part, target] :
       {std::pair{&entry.minimum, &check->minimum}, std::pair{&entry.maximum, &check->maximum},
        std::pair{&entry.default_value, &check->default_value}}) {
    if (!part->has_value()) continue;
    auto value = codec.DecodeFieldBytes(entry.field, **part);
    if (!value.ok()) return value.status();
    *target = std::move(value.value());
  }
  if (entry.picture) check->picture = code_page.ToUtf8(*entry.picture);
  return Status::Ok();
}

}  // namespace

Status ValidityChecksFile::Decode(std::span<const uint8_t> bytes,
                                  std::span<const FieldDescriptor> fields,
                                  ValidityChecksFile* out) {
  *out = ValidityChecksFile();
  if (bytes.size() < kHeaderSize) return Damaged("die Datei ist zu kurz");
  std::copy_n(bytes.begin(), kHeaderSize, out->header.begin());
  out->change_count = bytes[header_at::kChangeCount];
  out->version = bytes[header_at::kVersion];
  out->update_time = LoadLe32(bytes.data() + header_at::kUpdateTime);
  out->high_field_id = LoadLe16(bytes.data() + header_at::kHighFieldId);

  size_t pos = kHeaderSize;
  const size_t count = bytes[header_at::kEntryCount];
  // An early return here leaves `between` and `footer` empty; the entries already read stay for
  // Parse to judge.
  for (size_t n = 0; n < count; ++n) {
    PX_RETURN_IF_ERROR(DecodeEntry(bytes, fields, n + 1, &pos, &out->entries));
  }
  size_t footer = LoadLe32(bytes.data() + header_at::kFooter);
  // An offset that lies inside the entries or past the end is not used, and everything after the
  // entries goes to `between`. In a 200-byte file whose entries end at 81, an offset of 120 gives
  // 39 bytes between and an 80-byte footer.
  if (out->version < kFirstVersionWithFooter || footer < pos || footer > bytes.size()) {
    footer = bytes.size();
  }
  out->between.assign(bytes.begin() + pos, bytes.begin() + footer);
  out->footer.assign(bytes.begin() + footer, bytes.end());
  return Status::Ok();
}

std::vector<uint8_t> ValidityChecksFile::Encode() const {
  std::vector<uint8_t> out(header.begin(), header.end());
  out[header_at::kChangeCount] = change_count;
  out[header_at::kVersion] = version;
  out[header_at::kEntryCount] = static_cast<uint8_t>(entries.size());
  StoreLe32(out.data() + header_at::kUpdateTime, update_time);
  StoreLe16(out.data() + header_at::kHighFieldId, high_field_id);
  for (const Entry& entry : entries) EncodeEntry(entry, &out);
  out.insert(out.end(), between.begin(), between.end());
  // The offset is worked out anew, as the entries may have grown or shrunk. Without a footer the
  // header's four bytes stay as read.
  if (!footer.empty()) {
    StoreLe32(out.data() + header_at::kFooter, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), footer.begin(), footer.end());
  }
  return out;
}

bool ValidityChecksFile::FooterContradicts(std::span<const uint8_t> bytes,
                                           std::span<const FieldDescriptor> fields) {
  if (bytes.size() < kHeaderSize || bytes[header_at::kVersion] < kFirstVersionWithFooter) {
    return false;
  }
  const size_t footer = LoadLe32(bytes.data() + header_at::kFooter);
  const size_t count = fields.size();
  // A field takes four bytes here, two for its number and two for type and size, so three fields
  // need 6 + 12 = 18. Where they do not fit, the footer is not judged.
  if (footer < kHeaderSize || footer + kFooterCountsSize + 4 * count > bytes.size()) return false;
  const uint8_t* tail = bytes.data() + footer;
  if (LoadLe16(tail) != count) return true;
  for (size_t i = 0; i < count; ++i) {
    // Skips the counts and all field numbers: for the second of three fields 6 + 6 + 2 = 14.
    // Numbers and names are not compared.
    const uint8_t* pair = tail + kFooterCountsSize + 2 * count + 2 * i;
    if (pair[0] != static_cast<uint8_t>(fields[i].type) || pair[1] != fields[i].size_byte) {
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> ValidityChecksFile::FooterFor(std::span<const FieldDescriptor> fields,
                                                   uint16_t key_field_count,
                                                   std::string_view raw_table_name,
                                                   uint8_t version) {
  const size_t name_area = TableHeader::TableNameAreaOfVersion(version);
  size_t names = 0;
  for (const FieldDescriptor& f : fields) names += f.raw_name.size() + 1;
  std::vector<uint8_t> out;
  Append16(&out, static_cast<uint16_t>(fields.size()));
  Append16(&out, key_field_count);
  // Each name counts with its NUL: ID and Name add 3 + 5 = 8 to the name area.
  Append16(&out, static_cast<uint16_t>(name_area + names));
  for (const FieldDescriptor& f : fields) Append16(&out, f.field_number);
  for (const FieldDescriptor& f : fields) {
    out.push_back(static_cast<uint8_t>(f.type));
    out.push_back(f.size_byte);
  }
  const size_t name_start = out.size();
  out.resize(name_start + name_area, 0);
  // At most one byte less than the area, so a long name is cut and the zero fill still ends it.
  std::copy_n(raw_table_name.begin(), std::min(raw_table_name.size(), name_area - 1),
              out.begin() + name_start);
  for (const FieldDescriptor& f : fields) {
    out.insert(out.end(), f.raw_name.begin(), f.raw_name.end());
    out.push_back(0);
  }
  return out;
}

uint8_t ValidityChecksFile::RequiredFlag(uint8_t version) {
  // Starts at 3.0 so that a version byte which leaves it untouched gets 1, not 0xFF.
  TableLevel level = TableLevel::k3_0;
  LevelFromVersionByte(version, &level);
  return level == TableLevel::k7 ? kRequiredLevel7 : kRequired;
}

StatusOr<ValidityChecks> ValidityChecks::Parse(std::span<const uint8_t> bytes,
                                               const TableHeader& db, const RecordCodec& codec,
                                               const CodePage& code_page, const std::string& path) {
  auto corrupt = [&path](const std::string& why) {
    return Status(StatusCode::kCorrupt,
                  "Die Gültigkeitsprüfungen '" + path + "' sind beschädigt: " + why + ".");
  };
  ValidityChecks checks;
  // Sized before the early return below, so that a stale result still has one empty check per
  // field.
  checks.fields_.resize(db.fields.size());
  ValidityChecksFile file;
  // The result is held back: a file from an older structure may well fail to decode with today's
  // field lengths, and is to be reported as stale, not damaged. Only a missing header ends here,
  // since without it there is no counter to compare.
  const Status structure = ValidityChecksFile::Decode(bytes, db.fields, &file);
  if (bytes.size() < ValidityChecksFile::kHeaderSize) return corrupt(structure.message());
  checks.change_count_ = file.change_count;
  checks.version_ = file.version;
  if (checks.change_count_ != db.change_count2) {
    checks.stale_ = true;
    return checks;
  }
  if (ValidityChecksFile::FooterContradicts(bytes, db.fields)) {
    return corrupt("sie beschreiben die Felder einer anderen Tabelle");
  }
  // The entries before a damaged one are judged first, as a reader going
  // through the file would meet them.
  for (size_t n = 0; n < file.entries.size(); ++n) {
    const ValidityChecksFile::Entry& entry = file.entries[n];
    const Status meaning = Interpret(entry, codec, code_page, &checks.fields_[entry.field]);
    if (!meaning.ok()) {
      return corrupt("Eintrag " + std::to_string(n + 1) + ": " + meaning.message());
    }
  }
  if (!structure.ok()) return corrupt(structure.message());
  return checks;
}

}  // namespace px
