#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/paradox/format/TableHeader.h"

namespace px {

class SortOrder;

// The order of a keyed table's records. Key fields lead every record, so a
// key is the first key_length() bytes of a record. They compare one after the
// other: Alpha fields by the table's sort order, every other type by its
// stored bytes, whose flipped encoding sorts as the values do (blank first).
class KeyOrder {
 public:
  // `key_fields` are the leading fields of the table, with their offsets.
  KeyOrder(std::vector<FieldDescriptor> key_fields, const SortOrder& order);

  size_t key_length() const { return key_length_; }
  size_t key_field_count() const { return fields_.size(); }

  // Whether every key can be placed: false when an Alpha key field has a
  // language driver whose order we do not know (SortOrder::known()). Writers
  // must not order records then; Compare falls back to the bytes.
  bool known() const { return known_; }

  // Whether keys compare as their first key_length() bytes do, byte by byte,
  // when every Alpha key value is padded with zeros and holds no NUL, as
  // RecordCodec encodes them: true unless an Alpha key field has an order
  // other than the byte order. A sort of freshly encoded records can then
  // compare with memcmp.
  bool bytewise() const { return bytewise_; }

  // Compares the keys at the start of two records (or two bare keys): <0, 0
  // or >0. Zero means the same key (for Alpha fields: equal under the sort
  // order, which ignores trailing blanks).
  int Compare(std::span<const uint8_t> a, std::span<const uint8_t> b) const;

  // How a key stands to the key before it in a keyed table.
  enum class Step {
    kAscending,
    kSameKey,
    kOutOfOrder,
    kUndecided,  // they differ first in an Alpha field whose order is unknown
  };
  Step StepFrom(std::span<const uint8_t> before, std::span<const uint8_t> after) const;

 private:
  // Like Compare; names the field that decided when the keys differ.
  int CompareFields(std::span<const uint8_t> a, std::span<const uint8_t> b,
                    const FieldDescriptor** deciding) const;

  std::vector<FieldDescriptor> fields_;
  const SortOrder* order_;
  size_t key_length_ = 0;
  bool known_ = true;
  bool bytewise_ = true;
};

}  // namespace px
