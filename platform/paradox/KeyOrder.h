#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/paradox/TableHeader.h"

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

  // Compares the keys at the start of two records (or two bare keys): <0, 0
  // or >0. Zero means the same key: every sort order is total, so two keys
  // compare equal only when their bytes are the same.
  int Compare(std::span<const uint8_t> a, std::span<const uint8_t> b) const;

 private:
  std::vector<FieldDescriptor> fields_;
  const SortOrder* order_;
  size_t key_length_ = 0;
};

}  // namespace px
