#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/format/FieldValue.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

class CodePage;

// The 10 bytes that end every BLOB field of a record; the leader before them
// holds the first bytes of the value.
struct BlobReference {
  static constexpr size_t kSize = 10;
  uint32_t offset_and_index = 0;  // .MB block offset | slot (0xFF: a block of its own)
  uint32_t length = 0;            // 0: blank
  uint16_t modification = 0;

  uint64_t block_offset() const { return offset_and_index & 0xFFFFFF00u; }
  uint8_t slot() const { return static_cast<uint8_t>(offset_and_index & 0xFF); }
};

// Where BLOB values that do not fit their leader come from (the table's .MB).
class BlobSource {
 public:
  virtual ~BlobSource() = default;
  virtual StatusOr<std::vector<uint8_t>> ReadBlob(const BlobReference& ref, FieldType type) = 0;
};

// Converts between record bytes and FieldValues for the fields of one table.
class RecordCodec {
 public:
  // `field_names` are UTF-8 (for messages); `path` names the table in messages.
  // `blobs` may be null when the table has no .MB.
  RecordCodec(std::vector<FieldDescriptor> fields, std::vector<std::string> field_names,
              const CodePage& code_page, std::string path, BlobSource* blobs);

  size_t field_count() const { return fields_.size(); }
  const FieldDescriptor& field(size_t i) const { return fields_[i]; }

  // Decodes field `i` from a whole record.
  StatusOr<FieldValue> Decode(size_t i, std::span<const uint8_t> record) const;
  // The same into `out`, whose text keeps its buffer: a search that decodes
  // one field of record after record allocates nothing per record.
  Status DecodeInto(size_t i, std::span<const uint8_t> record, FieldValue* out) const;
  // Decodes field `i` from exactly its own bytes (as .VAL files store values).
  StatusOr<FieldValue> DecodeFieldBytes(size_t i, std::span<const uint8_t> bytes) const;
  // Decodes every field of a whole record into `values`, one per field; after
  // a failure `values` holds the fields before the one that failed.
  Status DecodeRecord(std::span<const uint8_t> record, std::vector<FieldValue>* values) const;

  // Writes `value` into field `i` of a whole record. kInvalidValue when the
  // field cannot hold it (a character its code page lacks, too long, out of
  // range); the record is left unchanged then. BLOB values are written only
  // when they fit the leader (placing them in the .MB is the writer's job).
  Status Encode(size_t field_index, const FieldValue& value, std::span<uint8_t> record) const;
  Status EncodeFieldBytes(size_t field_index, const FieldValue& value,
                          std::span<uint8_t> bytes) const;

  static BlobReference ReadBlobReference(const FieldDescriptor& field,
                                         std::span<const uint8_t> bytes);

 private:
  // How the types every record has are taken apart, chosen once per field
  // from its type and length, so that the loop over a record's fields
  // switches over a small dense number; kOther is every other field, and
  // one whose length is not its type's.
  enum class Layout : uint8_t {
    kOther,
    kAlpha,
    kShort,
    kInteger4,  // Long, Autoincrement
    kDate,
    kTime,
    kDouble,  // Number, Currency
    kTimestamp,
    kLogical,
  };
  struct FieldLayout {
    uint32_t offset = 0;
    uint16_t length = 0;
    Layout layout = Layout::kOther;
  };
  static Layout LayoutOf(const FieldDescriptor& f);

  // The fields of layouts_ other than kOther, decoded without building a
  // Status: false for damaged bytes, which DecodeValue explains.
  // `bytes` point at the field's own bytes.
  bool DecodeFixed(const FieldLayout& f, const uint8_t* bytes, FieldValue* out) const;
  // An Alpha field's text of at most `size` bytes, up to its first NUL.
  void DecodeAlpha(const uint8_t* bytes, size_t size, FieldValue* out) const;
  // `bytes` are exactly the field's own.
  Status DecodeValue(size_t i, std::span<const uint8_t> bytes, FieldValue* out) const;
  // Memo, BLOB, OLE and graphic fields: the leader or the .MB.
  Status DecodeBlob(size_t i, std::span<const uint8_t> bytes, FieldValue* out) const;
  Status Invalid(size_t field_index, const std::string& why) const;
  Status Corrupt(size_t field_index, const std::string& why) const;

  // Numbers straight into the field's own bytes: checked whole before a byte
  // is written.
  Status EncodeInteger(size_t field_index, int64_t number, std::span<uint8_t> bytes) const;
  Status EncodeDouble(size_t field_index, double number, std::span<uint8_t> bytes) const;
  // The types that are checked while they are written go into a zeroed
  // scratch copy of the field, which replaces the field's bytes only once the
  // value is accepted.
  Status EncodeThroughScratch(size_t field_index, const FieldValue& value,
                              std::span<uint8_t> bytes) const;
  Status EncodeIntoBlank(size_t field_index, const FieldValue& value,
                         std::span<uint8_t> blank) const;
  Status EncodeAlpha(size_t field_index, const std::string& text, std::span<uint8_t> blank) const;
  // Memo, BLOB, OLE and graphic values that fit the field's leader.
  Status EncodeBlobLeader(size_t field_index, const FieldValue& value,
                          std::span<uint8_t> blank) const;

  std::vector<FieldDescriptor> fields_;
  std::vector<FieldLayout> layouts_;  // one per field
  size_t record_end_ = 0;  // a record this long holds every field
  std::vector<std::string> names_;
  const CodePage* code_page_;
  std::string path_;
  BlobSource* blobs_;
};

// BCD fields: 17 bytes, sign and decimals in byte 0, then 32 digit nibbles.
// Exposed for the tests and the writer.
std::string DecodeBcd(std::span<const uint8_t, 17> bytes, int decimals);
// False when `decimal` is not "[-]digits[.digits]" or does not fit.
bool EncodeBcd(const std::string& decimal, int decimals, std::span<uint8_t, 17> out);

}  // namespace px
