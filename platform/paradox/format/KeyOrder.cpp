/*
 * Orders records by the stored bytes of their key fields, the first differing field deciding.
 * Compare and StepFrom share CompareFields; StepFrom also asks which field decided. The SortOrder
 * is held by pointer and has to outlive the KeyOrder.
 */
#include "platform/paradox/format/KeyOrder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "platform/paradox/text/SortOrder.h"

namespace px {

KeyOrder::KeyOrder(std::vector<FieldDescriptor> key_fields, const SortOrder& order)
    : fields_(std::move(key_fields)), order_(&order) {
  for (const FieldDescriptor& f : fields_) {
    // The end of the furthest field, which is how many bytes each compared span must have.
    key_length_ = std::max<size_t>(key_length_, f.offset + f.length);
    if (f.type == FieldType::kAlpha && !order.known()) known_ = false;
    if (f.type == FieldType::kAlpha && !order.binary()) bytewise_ = false;
  }
}

int KeyOrder::Compare(std::span<const uint8_t> a, std::span<const uint8_t> b) const {
  return CompareFields(a, b, nullptr);
}

KeyOrder::Step KeyOrder::StepFrom(std::span<const uint8_t> before,
                                  std::span<const uint8_t> after) const {
  const FieldDescriptor* deciding = nullptr;
  const int r = CompareFields(before, after, &deciding);
  // Has to come first: with equal keys deciding is still null.
  if (r == 0) return Step::kSameKey;
  // An unknown sort order casts doubt on Alpha fields alone; a step decided by another field
  // stands.
  if (!known_ && deciding->type == FieldType::kAlpha) return Step::kUndecided;
  return r < 0 ? Step::kAscending : Step::kOutOfOrder;
}

int KeyOrder::CompareFields(std::span<const uint8_t> a, std::span<const uint8_t> b,
                            const FieldDescriptor** deciding) const {
  assert(a.size() >= key_length_ && b.size() >= key_length_);
  for (const FieldDescriptor& f : fields_) {
    const uint8_t* pa = a.data() + f.offset;
    const uint8_t* pb = b.data() + f.offset;
    int r = 0;
    if (f.type == FieldType::kAlpha) {
      r = order_->Compare({reinterpret_cast<const char*>(pa), f.length},
                          {reinterpret_cast<const char*>(pb), f.length});
    } else {
      r = std::memcmp(pa, pb, f.length);
    }
    if (r != 0) {
      if (deciding != nullptr) *deciding = &f;
      // memcmp promises just a sign, so the result is brought to -1 or 1.
      return r < 0 ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace px
