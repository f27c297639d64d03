#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/format/FieldValue.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

class CodePage;

// The .VAL file as it lies on disk, and the one place that knows its layout
// (docs/creating-tables.md): a header, one entry per field with checks (a
// fixed part, then the parts its pointers announce), then from level 4 on a
// footer that repeats the table's fields.
//
//   Decode  bytes → parts, keeping every byte it does not interpret;
//   Encode  parts → bytes. What Decode read encodes to the bytes it read.
struct ValidityChecksFile {
  static constexpr size_t kHeaderSize = 0x35;
  static constexpr size_t kEntryFixedSize = 0x1C;
  static constexpr size_t kLookupNameSize = 0x1A;
  static constexpr size_t kLookupSize = kLookupNameSize + 0x36;  // then the lookup's details

  struct Entry {
    uint8_t field = 0;     // 0-based
    uint8_t required = 0;  // as stored: 0, or RequiredFlag()
    // The fixed part as read: BDE's run-time pointers, of which only "zero
    // or not" counts, and bytes of unknown meaning. Zero in a new entry.
    // Encode writes field and required over it, and zero for each part that
    // is absent; a part present gets its own offset where its pointer is 0.
    std::array<uint8_t, kEntryFixedSize> fixed{};
    std::optional<std::array<uint8_t, kLookupSize>> lookup;  // table name area, then details
    std::optional<std::vector<uint8_t>> minimum;             // each as the field stores it
    std::optional<std::vector<uint8_t>> maximum;
    std::optional<std::vector<uint8_t>> default_value;
    std::optional<std::string> picture;  // in the table's code page, without its NUL
  };

  // The header. Its other bytes are kept in `header` as read (zero in a new
  // file); Encode writes these members, the entry count and, with a footer,
  // the footer's offset over them.
  uint8_t change_count = 0;    // the table's 0x2E while the file is current
  uint8_t version = 0;         // the table's 0x39; 1 before level 4
  uint32_t update_time = 0;    // level 4 on: the table's 0x60
  uint16_t high_field_id = 0;  // level 4 on: the table's field count + 1
  std::array<uint8_t, kHeaderSize> header{};

  std::vector<Entry> entries;  // ascending by field
  // After the entries and before the footer (BDE keeps referential
  // integrity there); every byte after the entries when there is no footer.
  std::vector<uint8_t> between;
  std::vector<uint8_t> footer;  // empty: none

  // Decodes `bytes`, whose entries hold values as long as the table's
  // `fields`. kCorrupt with what is wrong, in words for the message of
  // whoever reads the file; `out` then holds what came before the damage:
  // the header (unless the file is shorter), the whole entries, and the
  // damaged one as far as it was read unless its field is unknown.
  static Status Decode(std::span<const uint8_t> bytes, std::span<const FieldDescriptor> fields,
                       ValidityChecksFile* out);

  std::vector<uint8_t> Encode() const;

  // Whether a footer in `bytes` describes other fields than `fields`: a .VAL
  // copied from another table can carry a matching change counter by
  // chance, and its values would then be read with the wrong lengths.
  static bool FooterContradicts(std::span<const uint8_t> bytes,
                                std::span<const FieldDescriptor> fields);

  // The footer BDE writes for a table of `fields`.
  static std::vector<uint8_t> FooterFor(std::span<const FieldDescriptor> fields,
                                        uint16_t key_field_count, std::string_view raw_table_name,
                                        uint8_t version);

  // What BDE stores for a required field in a file of `version`.
  static uint8_t RequiredFlag(uint8_t version);
};

// The checks of one field from the table's .VAL file.
struct FieldCheck {
  bool required = false;
  FieldValue default_value;  // null: no default
  FieldValue minimum;        // null: none
  FieldValue maximum;        // null: none
  std::string picture;       // UTF-8 input template; empty: none
  std::string lookup_table;  // UTF-8 table name; empty: none
};

// A table's validity checks (.VAL). A file whose change counter differs from
// the table's (header byte 0x2E) describes an older structure of the table;
// like BDE we then ignore its checks, and stale() says so.
class ValidityChecks {
 public:
  // `bytes` is the whole .VAL file; values decode with `codec` (the table's).
  static StatusOr<ValidityChecks> Parse(std::span<const uint8_t> bytes, const TableHeader& db,
                                        const RecordCodec& codec, const CodePage& code_page,
                                        const std::string& path);

  // Larger files are refused before they are read.
  static constexpr uint64_t kMaxFileSize = 4 * 1024 * 1024;

  bool stale() const { return stale_; }
  uint8_t change_count() const { return change_count_; }
  uint8_t version() const { return version_; }
  // One entry per table field (all empty when stale).
  const std::vector<FieldCheck>& fields() const { return fields_; }

 private:
  bool stale_ = false;
  uint8_t change_count_ = 0;
  uint8_t version_ = 0;
  std::vector<FieldCheck> fields_;
};

}  // namespace px
