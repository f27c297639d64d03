#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/format/FieldValue.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

class CodePage;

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
