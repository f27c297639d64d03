#include "platform/paradox/format/ValidityChecksWriter.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"

namespace px {
namespace {

constexpr size_t kFirstEntry = 0x35;
constexpr size_t kEntryFixed = 0x1C;
constexpr size_t kDefaultPointer = 0x14;
constexpr uint8_t kLevel7Version = 0x0C;
// BDE wrote 1 in level 4 and 5 files and 0xFF in the current level 7 one
// (the other, with 1, belongs to an older structure of its table).
constexpr uint8_t kRequired = 1;
constexpr uint8_t kRequiredLevel7 = 0xFF;

void Append16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> EncodeValidityChecks(const ValidityChecksContent& content) {
  std::vector<uint8_t> out(kFirstEntry, 0);
  out[0] = content.change_count;
  out[1] = content.version_id;
  out[2] = static_cast<uint8_t>(content.entries.size());
  // The table's update time and its hiFieldID tie the file to the table.
  StoreLe32(out.data() + 3, content.update_time);
  StoreLe16(out.data() + 7, static_cast<uint16_t>(content.fields.size() + 1));

  for (const ValidityCheckEntry& entry : content.entries) {
    const size_t start = out.size();
    out.resize(start + kEntryFixed, 0);
    out[start] = static_cast<uint8_t>(entry.field);
    const uint8_t required = content.version_id == kLevel7Version ? kRequiredLevel7 : kRequired;
    out[start + 2] = entry.required ? required : 0;
    if (!entry.default_value.empty()) {
      // BDE keeps run-time pointers here; only "non-zero" matters, so the
      // value's own offset in the file serves.
      StoreLe32(out.data() + start + kDefaultPointer, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), entry.default_value.begin(), entry.default_value.end());
    }
  }

  const size_t footer = out.size();
  StoreLe32(out.data() + 9, static_cast<uint32_t>(footer));
  const size_t name_area = TableHeader::TableNameAreaOfVersion(content.version_id);
  size_t names = 0;
  for (const FieldDescriptor& f : content.fields) names += f.raw_name.size() + 1;
  Append16(&out, static_cast<uint16_t>(content.fields.size()));
  Append16(&out, content.key_field_count);
  Append16(&out, static_cast<uint16_t>(name_area + names));  // bytes from the table name on
  for (const FieldDescriptor& f : content.fields) Append16(&out, f.field_number);
  for (const FieldDescriptor& f : content.fields) {
    out.push_back(static_cast<uint8_t>(f.type));
    out.push_back(f.size_byte);
  }
  const size_t name_start = out.size();
  out.resize(name_start + name_area, 0);
  std::copy_n(content.raw_table_name.begin(),
              std::min(content.raw_table_name.size(), name_area - 1), out.begin() + name_start);
  for (const FieldDescriptor& f : content.fields) {
    out.insert(out.end(), f.raw_name.begin(), f.raw_name.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace px
