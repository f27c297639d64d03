#include "platform/paradox/format/ValidityChecks.h"

#include <cstring>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/text/CodePage.h"

namespace px {
namespace {

constexpr size_t kFirstEntry = 0x35;
constexpr size_t kEntryFixed = 0x1C;
constexpr size_t kLookupSize = 0x1A + 0x36;  // table name area, then lookup details
constexpr size_t kLookupNameSize = 0x1A;

// Presence of each optional part is a non-zero "pointer" in the entry.
constexpr size_t kLookupPointer = 0x04;
constexpr size_t kMinimumPointer = 0x0C;
constexpr size_t kMaximumPointer = 0x10;
constexpr size_t kDefaultPointer = 0x14;
constexpr size_t kPicturePointer = 0x18;

}  // namespace

StatusOr<ValidityChecks> ValidityChecks::Parse(std::span<const uint8_t> bytes,
                                               const TableHeader& db, const RecordCodec& codec,
                                               const CodePage& code_page, const std::string& path) {
  auto corrupt = [&path](const std::string& why) {
    return Status(StatusCode::kCorrupt,
                  "Die Gültigkeitsprüfungen '" + path + "' sind beschädigt: " + why + ".");
  };
  ValidityChecks checks;
  checks.fields_.resize(db.fields.size());
  if (bytes.size() < kFirstEntry) return corrupt("die Datei ist zu kurz");
  checks.change_count_ = bytes[0];
  checks.version_ = bytes[1];
  if (checks.change_count_ != db.change_count2) {
    checks.stale_ = true;
    return checks;
  }
  // Level 4 and later repeat the table's fields at the end. A .VAL copied
  // from another table can carry a matching counter by chance; its values
  // would then be read with the wrong field lengths.
  const size_t footer = LoadLe32(bytes.data() + 9);
  const size_t count = db.fields.size();
  if (checks.version_ >= 0x09 && footer >= kFirstEntry && footer + 6 + 4 * count <= bytes.size()) {
    const uint8_t* tail = bytes.data() + footer;
    bool same = LoadLe16(tail) == count;
    for (size_t i = 0; same && i < count; ++i) {
      const uint8_t* pair = tail + 6 + 2 * count + 2 * i;
      same = pair[0] == static_cast<uint8_t>(db.fields[i].type) &&
             pair[1] == db.fields[i].size_byte;
    }
    if (!same) return corrupt("sie beschreiben die Felder einer anderen Tabelle");
  }
  const size_t entries = bytes[2];
  size_t pos = kFirstEntry;
  for (size_t n = 0; n < entries; ++n) {
    const std::string which = "Eintrag " + std::to_string(n + 1);
    if (pos + kEntryFixed > bytes.size()) return corrupt(which + " reicht über das Dateiende");
    const uint8_t* entry = bytes.data() + pos;
    const size_t field = entry[0];
    if (field >= db.fields.size()) {
      return corrupt(which + " nennt das unbekannte Feld " + std::to_string(field + 1));
    }
    FieldCheck& check = checks.fields_[field];
    check.required = entry[2] != 0;
    pos += kEntryFixed;

    if (LoadLe32(entry + kLookupPointer) != 0) {
      if (pos + kLookupSize > bytes.size()) return corrupt(which + ": Nachschlagetabelle fehlt");
      const uint8_t* name = bytes.data() + pos;
      const void* nul = std::memchr(name, 0, kLookupNameSize);
      const size_t length = nul ? static_cast<const uint8_t*>(nul) - name : kLookupNameSize;
      check.lookup_table = code_page.ToUtf8({reinterpret_cast<const char*>(name), length});
      pos += kLookupSize;
    }
    const size_t value_size = db.fields[field].length;
    for (auto [pointer, target] :
         {std::pair{kMinimumPointer, &check.minimum}, std::pair{kMaximumPointer, &check.maximum},
          std::pair{kDefaultPointer, &check.default_value}}) {
      if (LoadLe32(entry + pointer) == 0) continue;
      if (pos + value_size > bytes.size()) return corrupt(which + ": ein Wert fehlt");
      auto value = codec.DecodeFieldBytes(field, bytes.subspan(pos, value_size));
      if (!value.ok()) return corrupt(which + ": " + value.status().message());
      *target = std::move(value.value());
      pos += value_size;
    }
    if (LoadLe32(entry + kPicturePointer) != 0) {
      if (pos >= bytes.size()) return corrupt(which + ": Eingabemaske fehlt");
      const uint8_t* start = bytes.data() + pos;
      const void* nul = std::memchr(start, 0, bytes.size() - pos);
      if (nul == nullptr) return corrupt(which + ": Eingabemaske endet nicht");
      const size_t length = static_cast<const uint8_t*>(nul) - start;
      check.picture = code_page.ToUtf8({reinterpret_cast<const char*>(start), length});
      pos += length + 1;
    }
  }
  return checks;
}

}  // namespace px
