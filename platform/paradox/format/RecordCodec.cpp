/*
 * Converts the bytes of a table record to FieldValues and back, field by field, from descriptors
 * that are fixed when the codec is built. Decoding tries DecodeFixed first, which handles the
 * common layouts without building a Status; whatever it declines goes to DecodeValue, which
 * handles the remaining types and words the errors. Encoding checks the kind of the value, then
 * writes numbers and logicals straight into the field, while the other types are built in a zeroed
 * scratch copy. Both directions share one convention: a field of zero bytes is blank and stands
 * for a null value. The BCD functions work on their own and know nothing of records.
 */
#include "platform/paradox/format/RecordCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/text/CodePage.h"

namespace px {
namespace {

// Two digits per byte in the 16 bytes that follow byte 0 of a BCD field.
constexpr int kBcdDigits = 32;
// Exclusive upper bound of a Time value: 86,399,999 is the last one EncodeInteger accepts.
constexpr int64_t kMillisecondsPerDay = 86'400'000;

// A view, not a copy: the bytes must outlive it.
std::string_view AsChars(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The range of a flipped integer field: the most negative value of the width
// would encode as all zeros, which means blank. `width` is 2 or 4: a header
// or a layout with an integer field of another size is refused before a
// codec sees it (FieldSizeValid, TableLayout's SizeAllowed).
bool FitsFlipped(int64_t number, size_t width) {
  // For width 2 this is 32767, so -32767 to 32767 fit. -32768 is refused because flipping its sign
  // bit gives 0x0000, the blank.
  const int64_t max = (int64_t{1} << (8 * width - 1)) - 1;
  return number >= -max && number <= max;
}

// EncodeFieldBytes asks this before it calls an accessor such as text() or number(), so the
// encoders behind it can rely on the kind. Date, Time and Timestamp have kinds of their own: a
// plain integer is not accepted for a Date field.
bool KindFits(FieldType type, FieldValue::Kind kind) {
  using K = FieldValue::Kind;
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kMemo:
    case FieldType::kFormattedMemo:
      return kind == K::kText;
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
      return kind == K::kInteger;
    case FieldType::kCurrency:
    case FieldType::kNumber:
      return kind == K::kDouble;
    case FieldType::kLogical:
      return kind == K::kLogical;
    case FieldType::kDate:
      return kind == K::kDate;
    case FieldType::kTime:
      return kind == K::kTime;
    case FieldType::kTimestamp:
      return kind == K::kTimestamp;
    case FieldType::kBcd:
      return kind == K::kBcd;
    case FieldType::kBytes:
    case FieldType::kBlob:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return kind == K::kBytes;
  }
  // Reached by a type value that is none of the enumerators above; no kind fits it.
  return false;
}

// Decoding fills the caller's values in place, so that a record read into
// the same vector again reuses what it can.
Status Set(FieldValue* out, FieldValue value) {
  *out = std::move(value);
  return Status::Ok();
}

}  // namespace

// Byte 0 gives only the sign here, its top bit being set for values that are not negative; the
// position of the decimal point comes from the caller. The text has every one of the `decimals`
// places, trailing zeros included, but no needless leading zeros.
std::string DecodeBcd(std::span<const uint8_t, 17> bytes, int decimals) {
  const bool negative = (bytes[0] & 0x80) == 0;
  int digits[kBcdDigits];
  for (int i = 0; i < kBcdDigits; ++i) {
    const uint8_t byte = bytes[1 + i / 2];
    int nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
    // Negative values store each digit complemented: a 3 is stored as 0xC, and 0xC ^ 0xF gives 3
    // again.
    if (negative) nibble ^= 0x0F;
    digits[i] = nibble;
  }
  // BDE fills the low digits of some values it converted from doubles with
  // nibbles above 9. They still denote nibble × 10^position, so carry them
  // into the higher digits; the top digit absorbs what is left.
  for (int i = kBcdDigits - 1; i > 0; --i) {
    // Runs from the lowest digit upwards so that a carry can itself be carried on: the digits 1,
    // 9, 12 become 1, 10, 2 and then 2, 0, 2.
    digits[i - 1] += digits[i] / 10;
    digits[i] %= 10;
  }
  // There is no higher digit to carry into, so an excess is cut to 9 to keep the output a decimal
  // digit.
  digits[0] = std::min(digits[0], 9);
  // The result splits the digit array, so it has to stay within 0 to 32.
  decimals = std::clamp(decimals, 0, kBcdDigits);
  // With 32 decimals no integer digits remain; the text is then still empty after the loop below
  // and gets its "0" separately.
  const int integer_digits = kBcdDigits - decimals;
  std::string text;
  // Skips leading zeros but stops at the last integer digit, so that one half with two decimals
  // reads "0.50" and not ".50".
  int first = 0;
  while (first < integer_digits - 1 && digits[first] == 0) ++first;
  for (int i = first; i < integer_digits; ++i) text.push_back(static_cast<char>('0' + digits[i]));
  // GCC 12 takes the copy in this assignment for an overlapping one at -O2
  // and above (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  if (text.empty()) text = "0";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  if (decimals > 0) {
    text.push_back('.');
    for (int i = integer_digits; i < kBcdDigits; ++i) {
      text.push_back(static_cast<char>('0' + digits[i]));
    }
  }
  // Tested after the carrying, on the digits that are printed, so that a zero stored as negative
  // does not read "-0".
  const bool zero = std::all_of(digits, digits + kBcdDigits, [](int d) { return d == 0; });
  if (negative && !zero) text.insert(text.begin(), '-');
  return text;
}

// Every check comes before the first write to `out`, so a refused text leaves it as it was. A
// leading '+' is accepted too, and so are "5." and ".5"; a sign or a point without a digit is not.
bool EncodeBcd(const std::string& decimal, int decimals, std::span<uint8_t, 17> out) {
  if (decimals < 0 || decimals > kBcdDigits) return false;
  size_t pos = 0;
  bool negative = false;
  if (pos < decimal.size() && (decimal[pos] == '-' || decimal[pos] == '+')) {
    negative = decimal[pos] == '-';
    ++pos;
  }
  std::string integer_part;
  std::string fraction;
  bool seen_point = false;
  bool any_digit = false;
  for (; pos < decimal.size(); ++pos) {
    const char c = decimal[pos];
    // A second point fails this test and the digit test, and so ends in the refusal below.
    if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (c >= '0' && c <= '9') {
      (seen_point ? fraction : integer_part).push_back(c);
      any_digit = true;
    } else {
      return false;
    }
  }
  if (!any_digit) return false;
  // For a part that is empty or all zeros, find_first_not_of returns npos, which min turns into
  // the size, so everything is erased. "007" becomes "7". Leading zeros therefore do not count
  // against the room checked below.
  integer_part.erase(0, std::min(integer_part.find_first_not_of('0'), integer_part.size()));
  // Surplus places may go only while they are zeros: with two decimals "1.500" is cut to "1.50",
  // while "1.505" is refused.
  while (fraction.size() > static_cast<size_t>(decimals)) {
    if (fraction.back() != '0') return false;  // would lose precision
    fraction.pop_back();
  }
  if (integer_part.size() > static_cast<size_t>(kBcdDigits - decimals)) return false;
  int digits[kBcdDigits] = {};
  const int integer_digits = kBcdDigits - decimals;
  for (size_t i = 0; i < integer_part.size(); ++i) {
    // The integer part is right-aligned against the decimal point and the fraction left-aligned
    // after it. With two decimals, "12.5" puts 1 and 2 at positions 28 and 29 and 5 at 30;
    // position 31 stays 0, which makes 12.50.
    digits[integer_digits - integer_part.size() + i] = integer_part[i] - '0';
  }
  for (size_t i = 0; i < fraction.size(); ++i) digits[integer_digits + i] = fraction[i] - '0';
  // "-0.00" is stored like "0.00", so that zero has a single encoding for a given number of
  // decimals.
  if (std::all_of(digits, digits + kBcdDigits, [](int d) { return d == 0; })) negative = false;
  // Bit 7 is the sign, bit 6 marks a value that is not blank (DecodeValue tests it), and the low
  // bits hold the decimals, at most 32 and so clear of bit 6. Two decimals give 0xC2, or 0x42 for
  // a negative value.
  out[0] = static_cast<uint8_t>((negative ? 0x00 : 0x80) | 0x40 | decimals);
  for (int i = 0; i < kBcdDigits; i += 2) {
    int high = digits[i];
    int low = digits[i + 1];
    if (negative) {
      high ^= 0x0F;
      low ^= 0x0F;
    }
    // The digits 1 and 2 become 0x12, or 0xED in a negative value.
    out[1 + i / 2] = static_cast<uint8_t>((high << 4) | low);
  }
  return true;
}

// The code page and the BLOB source are kept as pointers and not owned, so both must outlive the
// codec.
RecordCodec::RecordCodec(std::vector<FieldDescriptor> fields, std::vector<std::string> field_names,
                         const CodePage& code_page, std::string path, BlobSource* blobs)
    : fields_(std::move(fields)),
      names_(std::move(field_names)),
      code_page_(&code_page),
      path_(std::move(path)),
      blobs_(blobs) {
  // Messages index names_ by field, so a list that is too short is filled up with empty names.
  names_.resize(fields_.size());
  for (const FieldDescriptor& f : fields_) {
    // The furthest end of a field, not the sum of the lengths; DecodeRecord compares a record with
    // it once instead of once per field.
    record_end_ = std::max<size_t>(record_end_, f.offset + f.length);
    layouts_.push_back({f.offset, f.length, LayoutOf(f)});
  }
}

// Blames the value handed in for writing; Corrupt is its counterpart for bytes that were read.
Status RecordCodec::Invalid(size_t field_index, const std::string& why) const {
  return Status(StatusCode::kInvalidValue, "Ungültiger Wert für Feld '" + names_[field_index] +
                                               "' der Tabelle '" + path_ + "': " + why + ".");
}

Status RecordCodec::Corrupt(size_t field_index, const std::string& why) const {
  return Status(StatusCode::kCorrupt, "Feld '" + names_[field_index] + "' der Tabelle '" + path_ +
                                          "' ist beschädigt: " + why + ".");
}

// `bytes` must start at the field's first byte, and the field must be at least
// BlobReference::kSize long, or the subtraction would lead outside it. In a field of 30 bytes the
// reference starts at byte 20.
BlobReference RecordCodec::ReadBlobReference(const FieldDescriptor& field,
                                             std::span<const uint8_t> bytes) {
  const uint8_t* tail = bytes.data() + (field.length - BlobReference::kSize);
  BlobReference ref;
  ref.offset_and_index = LoadLe32(tail);
  ref.length = LoadLe32(tail + 4);
  ref.modification = LoadLe16(tail + 8);
  return ref;
}

StatusOr<FieldValue> RecordCodec::Decode(size_t i, std::span<const uint8_t> record) const {
  FieldValue value;
  PX_RETURN_IF_ERROR(DecodeInto(i, record, &value));
  return value;
}

Status RecordCodec::DecodeInto(size_t i, std::span<const uint8_t> record, FieldValue* out) const {
  const FieldDescriptor& f = fields_[i];
  // Checked here because DecodeValue relies on getting exactly the field's own bytes.
  if (record.size() < f.offset + f.length) return Corrupt(i, "der Datensatz ist zu kurz");
  return DecodeValue(i, record.subspan(f.offset, f.length), out);
}

// DecodeFixed reads 2, 4 or 8 bytes for the numeric layouts without looking at the length, so a
// field gets such a layout only when its length matches exactly. A Long of 2 bytes becomes kOther
// and is decoded by its real length in DecodeValue. Alpha takes its length along, and a logical
// needs just its first byte.
RecordCodec::Layout RecordCodec::LayoutOf(const FieldDescriptor& f) {
  switch (f.type) {
    case FieldType::kAlpha:
      return Layout::kAlpha;
    case FieldType::kShort:
      return f.length == 2 ? Layout::kShort : Layout::kOther;
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
      return f.length == 4 ? Layout::kInteger4 : Layout::kOther;
    case FieldType::kDate:
      return f.length == 4 ? Layout::kDate : Layout::kOther;
    case FieldType::kTime:
      return f.length == 4 ? Layout::kTime : Layout::kOther;
    case FieldType::kCurrency:
    case FieldType::kNumber:
      return f.length == 8 ? Layout::kDouble : Layout::kOther;
    case FieldType::kTimestamp:
      return f.length == 8 ? Layout::kTimestamp : Layout::kOther;
    case FieldType::kLogical:
      return Layout::kLogical;
    default:
      return Layout::kOther;
  }
}

namespace {

// The length of an Alpha field's text (up to its first NUL) and whether all
// of it is ASCII, eight bytes at a time: every record's name goes through
// here, and a byte at a time cost more than the rest of the record.
size_t AlphaLength(const uint8_t* bytes, size_t size, bool* ascii) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t seen = 0;
  size_t n = 0;
  for (; n + 8 <= size; n += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + n, sizeof word);
    // The first byte in memory has to be the lowest of the word, since countr_zero below looks for
    // the first NUL from that end.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // The lowest byte flagged here is the first NUL (a borrow only runs
    // upwards from a zero byte).
    const uint64_t zeros = (word - kOnes) & ~word & kHighBits;
    if (zeros != 0) {
      // The flag is the top bit of its byte: a NUL in the third byte sets bit 23, and 23 / 8 gives
      // the 2 bytes before it.
      const unsigned before = static_cast<unsigned>(std::countr_zero(zeros)) / 8;
      // Shifts the NUL and what follows it out of the word, so that leftovers behind the text do
      // not count as non-ASCII. With 2 bytes before the NUL the shift is 48. For 0 bytes it would
      // be 64, which is undefined for a 64-bit word, hence the test.
      if (before > 0) seen |= word << (64 - 8 * before);
      *ascii = (seen & kHighBits) == 0;
      return n + before;
    }
    seen |= word;
  }
  uint8_t tail = 0;
  // Takes the last bytes, up to seven, that do not fill a word.
  for (; n < size && bytes[n] != 0; ++n) tail |= bytes[n];
  *ascii = (seen & kHighBits) == 0 && tail < 0x80;
  return n;
}

// Long, Autoincrement, Date and Time of their usual four bytes.
[[gnu::always_inline]] inline void DecodeInteger4(const uint8_t* bytes, FieldValue::Kind kind,
                                                  FieldValue* out) {
  if (const uint32_t raw = LoadBe32(bytes); raw == 0) {
    out->SetNull();
  } else {
    // Undoes the flipped sign bit: 0x80000005 gives 5 and 0x7FFFFFFF gives -1.
    out->SetInteger(kind, static_cast<int32_t>(raw ^ 0x80000000u));
  }
}

// Short of its usual two bytes.
[[gnu::always_inline]] inline void DecodeShort(const uint8_t* bytes, FieldValue* out) {
  if (const uint16_t raw = LoadBe16(bytes); raw == 0) {
    out->SetNull();
  } else {
    out->SetInteger(FieldValue::Kind::kInteger, static_cast<int16_t>(raw ^ 0x8000u));
  }
}

// Number, Currency and Timestamp of their usual eight bytes; false for a
// value that is no finite number.
[[gnu::always_inline]] inline bool DecodeDouble8(const uint8_t* bytes, FieldValue::Kind kind,
                                                 FieldValue* out) {
  const std::span<const uint8_t, 8> raw(bytes, 8);
  if (AllZero(raw)) {
    out->SetNull();
    return true;
  }
  const double v = DecodeFlippedDouble(raw);
  // Leaves `out` as it was; DecodeValue then reports the field as damaged.
  if (!std::isfinite(v)) return false;
  out->SetNumber(kind, v);
  return true;
}

// False for a byte that is neither blank nor one of the two values.
[[gnu::always_inline]] inline bool DecodeLogical(uint8_t byte, FieldValue* out) {
  if (byte == 0) {
    out->SetNull();
  } else if (byte == 0x80 || byte == 0x81) {
    // False is stored as 0x80 rather than 0 because 0 already means blank.
    out->SetLogical(byte == 0x81);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Text of length zero becomes null, so an empty string and a blank field cannot be told apart
// after reading, which matches what EncodeAlpha writes.
[[gnu::always_inline]] inline void RecordCodec::DecodeAlpha(const uint8_t* bytes, size_t size,
                                                            FieldValue* out) const {
  using K = FieldValue::Kind;
  bool ascii = false;
  const size_t length = AlphaLength(bytes, size, &ascii);
  if (length == 0) {
    out->SetNull();
  } else if (ascii && code_page_->ascii_is_itself()) {
    // ASCII bytes are already UTF-8 when the code page leaves them alone, so a plain copy replaces
    // the conversion.
    std::string& utf8 = out->SetText(K::kText);
    utf8.resize(length);
    std::memcpy(utf8.data(), bytes, length);
  } else {
    code_page_->ToUtf8({reinterpret_cast<const char*>(bytes), length}, &out->SetText(K::kText));
  }
}

// Inlined into the loop over a record's fields: a call per field would cost
// about as much as decoding it.
[[gnu::always_inline]] inline bool RecordCodec::DecodeFixed(const FieldLayout& f,
                                                            const uint8_t* bytes,
                                                            FieldValue* out) const {
  using K = FieldValue::Kind;
  switch (f.layout) {
    case Layout::kOther:
      // Not a sign of damage: it sends the field to the switch in DecodeValue.
      return false;
    case Layout::kAlpha:
      DecodeAlpha(bytes, f.length, out);
      return true;
    case Layout::kShort:
      DecodeShort(bytes, out);
      return true;
    // A case per kind, each setting a constant.
    case Layout::kInteger4:
      DecodeInteger4(bytes, K::kInteger, out);
      return true;
    case Layout::kDate:
      DecodeInteger4(bytes, K::kDate, out);
      return true;
    case Layout::kTime:
      DecodeInteger4(bytes, K::kTime, out);
      return true;
    case Layout::kDouble:
      return DecodeDouble8(bytes, K::kDouble, out);
    case Layout::kTimestamp:
      return DecodeDouble8(bytes, K::kTimestamp, out);
    case Layout::kLogical:
      return DecodeLogical(bytes[0], out);
  }
  // LayoutOf gives nothing else; saying so spares the loop a range check.
  __builtin_unreachable();
}

Status RecordCodec::DecodeRecord(std::span<const uint8_t> record,
                                 std::vector<FieldValue>* values) const {
  const size_t count = layouts_.size();
  // Elements that are already there are kept, and with them their text buffers, when the caller
  // passes the same vector again.
  values->resize(count);
  FieldValue* out = values->data();
  const FieldLayout* layouts = layouts_.data();
  size_t i = 0;
  // A record that is too short skips the fast loop; the second loop then decodes the fields that
  // still fit and fails at the first that does not.
  if (record.size() >= record_end_) {
    for (; i < count; ++i) {
      // Also stops at the first kOther field, such as a BCD or a Memo. The fields after it go
      // through DecodeValue, which tries DecodeFixed again for each.
      if (!DecodeFixed(layouts[i], record.data() + layouts[i].offset, &out[i])) break;
    }
  }
  // From the first field the loop above could not decode on, each the way
  // that explains damage.
  for (; i < count; ++i) {
    const FieldLayout& f = layouts[i];
    Status status = record.size() < f.offset + f.length
                        ? Corrupt(i, "der Datensatz ist zu kurz")
                        : DecodeValue(i, record.subspan(f.offset, f.length), &out[i]);
    if (!status.ok()) {
      // Drops the failed field and those after it, which may hold values from an earlier record.
      values->resize(i);
      return status;
    }
  }
  return Status::Ok();
}

StatusOr<FieldValue> RecordCodec::DecodeFieldBytes(size_t i, std::span<const uint8_t> bytes) const {
  // Callers pass bytes that were not cut out by a descriptor, so the length is compared exactly,
  // too long being refused as well.
  if (bytes.size() != fields_[i].length) return Corrupt(i, "falsche Feldlänge");
  FieldValue value;
  PX_RETURN_IF_ERROR(DecodeValue(i, bytes, &value));
  return value;
}

Status RecordCodec::DecodeValue(size_t i, std::span<const uint8_t> bytes, FieldValue* out) const {
  const FieldDescriptor& f = fields_[i];
  // What gets past this line is either a kOther field or one whose bytes were refused.
  if (DecodeFixed(layouts_[i], bytes.data(), out)) return Status::Ok();
  switch (f.type) {
    case FieldType::kAlpha:
      break;  // always decoded above
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
    case FieldType::kDate:
    case FieldType::kTime:
      // Of another length than its type has: decoded as the bytes say.
      if (AllZero(bytes)) return Set(out, FieldValue::Null());
      if (f.type == FieldType::kDate) {
        return Set(out, FieldValue::Date(static_cast<int32_t>(DecodeFlippedInt(bytes))));
      }
      if (f.type == FieldType::kTime) {
        return Set(out, FieldValue::Time(static_cast<int32_t>(DecodeFlippedInt(bytes))));
      }
      return Set(out, FieldValue::Integer(DecodeFlippedInt(bytes)));
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      return Corrupt(i, "keine endliche Zahl");
    case FieldType::kLogical:
      return Corrupt(i, "logischer Wert " + std::to_string(bytes[0]));
    case FieldType::kBcd:
      // Blank BCD fields keep their decimals in byte 0 but lack bit 6.
      if ((bytes[0] & 0x40) == 0) return Set(out, FieldValue::Null());
      // The decimals come from the field descriptor, not from byte 0. first<17>() requires a field
      // of at least 17 bytes.
      return Set(out, FieldValue::Bcd(DecodeBcd(bytes.first<17>(), f.size_byte)));
    case FieldType::kBytes:
      if (AllZero(bytes)) return Set(out, FieldValue::Null());
      // The whole field is returned, padding included: 3 bytes written to a field of 10 come back
      // as 10, since the field does not record their number.
      return Set(out, FieldValue::Bytes(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    case FieldType::kMemo:
    case FieldType::kBlob:
    case FieldType::kFormattedMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return DecodeBlob(i, bytes, out);
  }
  return Corrupt(i, "unbekannter Feldtyp");
}

// The stored length decides where the value is: in a field of 30 bytes the leader has 20, so a
// value of 20 bytes is read from the record and one of 21 from the BLOB source.
Status RecordCodec::DecodeBlob(size_t i, std::span<const uint8_t> bytes, FieldValue* out) const {
  const FieldDescriptor& f = fields_[i];
  const BlobReference ref = ReadBlobReference(f, bytes);
  if (ref.length == 0) return Set(out, FieldValue::Null());
  const size_t leader = f.length - BlobReference::kSize;
  std::vector<uint8_t> data;
  if (ref.length <= leader) {
    data.assign(bytes.begin(), bytes.begin() + ref.length);
  } else {
    // Tested this late so that a table without its .MB can still deliver blank values and those
    // that fit their leader.
    if (blobs_ == nullptr) {
      return Status(StatusCode::kFileNotFound, "Die BLOB-Datei (.MB) der Tabelle '" + path_ +
                                                   "' fehlt; Feld '" + names_[i] +
                                                   "' kann nicht gelesen werden.");
    }
    auto read = blobs_->ReadBlob(ref, f.type);
    if (!read.ok()) return read.status();
    data = std::move(read.value());
  }
  // Converted only once the value is complete, from whichever place it came.
  if (IsTextBlobType(f.type)) {
    return Set(out, FieldValue::Text(code_page_->ToUtf8(AsChars(data))));
  }
  return Set(out, FieldValue::Bytes(std::move(data)));
}

Status RecordCodec::Encode(size_t field_index, const FieldValue& value,
                           std::span<uint8_t> record) const {
  const FieldDescriptor& field = fields_[field_index];
  if (record.size() < field.offset + field.length) {
    return Invalid(field_index, "der Datensatz ist zu kurz");
  }
  return EncodeFieldBytes(field_index, value, record.subspan(field.offset, field.length));
}

namespace {

void EncodeLogical(bool value, std::span<uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0);
  // Even false sets a bit, which keeps it distinct from a blank field.
  if (!bytes.empty()) bytes[0] = value ? 0x81 : 0x80;
}

}  // namespace

Status RecordCodec::EncodeFieldBytes(size_t field_index, const FieldValue& value,
                                     std::span<uint8_t> bytes) const {
  const FieldDescriptor& field = fields_[field_index];
  if (bytes.size() != field.length) return Invalid(field_index, "falsche Feldlänge");
  // Comes before the check of the kind, since null may be written to a field of any type.
  if (value.is_null()) {
    std::fill(bytes.begin(), bytes.end(), 0);
    return Status::Ok();
  }
  if (!KindFits(field.type, value.kind())) {
    return Invalid(field_index, "der Wert passt nicht zum Feldtyp");
  }
  // Numbers are checked whole before a byte is written, so they need no
  // scratch copy; a bulk load encodes millions of them.
  switch (field.type) {
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
    case FieldType::kDate:
    case FieldType::kTime:
      return EncodeInteger(field_index, value.integer(), bytes);
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      return EncodeDouble(field_index, value.number(), bytes);
    case FieldType::kLogical:
      EncodeLogical(value.logical(), bytes);
      return Status::Ok();
    default:
      return EncodeThroughScratch(field_index, value, bytes);
  }
}

Status RecordCodec::EncodeInteger(size_t field_index, int64_t number,
                                  std::span<uint8_t> bytes) const {
  // The field's length is the width of the integer, so the range follows the field and not the
  // kind of the value.
  if (!FitsFlipped(number, bytes.size())) {
    return Invalid(field_index, "die Zahl liegt außerhalb des Bereichs");
  }
  // Time has a narrower range than its four bytes allow: 0 is accepted, 86,400,000 is not.
  if (fields_[field_index].type == FieldType::kTime &&
      (number < 0 || number >= kMillisecondsPerDay)) {
    return Invalid(field_index, "keine Uhrzeit zwischen 00:00 und 24:00");
  }
  EncodeFlippedInt(number, bytes);
  return Status::Ok();
}

Status RecordCodec::EncodeDouble(size_t field_index, double number,
                                 std::span<uint8_t> bytes) const {
  if (!std::isfinite(number)) return Invalid(field_index, "keine endliche Zahl");
  // A descriptor of another length than 8 gets the leading bytes, or
  // zeros after them.
  uint8_t encoded[8];
  EncodeFlippedDouble(number, encoded);
  const size_t kept = std::min(bytes.size(), sizeof encoded);
  std::copy_n(encoded, kept, bytes.begin());
  std::fill(bytes.begin() + static_cast<ptrdiff_t>(kept), bytes.end(), 0);
  return Status::Ok();
}

Status RecordCodec::EncodeThroughScratch(size_t field_index, const FieldValue& value,
                                         std::span<uint8_t> bytes) const {
  // On the stack for the field lengths there are.
  std::array<uint8_t, 256> small;
  std::vector<uint8_t> large;
  std::span<uint8_t> scratch;
  if (bytes.size() <= small.size()) {
    scratch = std::span(small).first(bytes.size());
    // The array starts uninitialised; only the part that stands for the field is cleared, and
    // EncodeIntoBlank counts on those zeros.
    std::fill(scratch.begin(), scratch.end(), 0);
  } else {
    large.assign(bytes.size(), 0);
    scratch = large;
  }
  // On an error this returns before the copy below, so the record keeps its old bytes.
  PX_RETURN_IF_ERROR(EncodeIntoBlank(field_index, value, scratch));
  std::copy(scratch.begin(), scratch.end(), bytes.begin());
  return Status::Ok();
}

// `blank` must be zeroed by the caller: the cases write just the bytes of the value and leave the
// rest as padding, or as a blank field when there is nothing to write.
Status RecordCodec::EncodeIntoBlank(size_t field_index, const FieldValue& value,
                                    std::span<uint8_t> blank) const {
  const FieldDescriptor& field = fields_[field_index];
  switch (field.type) {
    case FieldType::kAlpha:
      return EncodeAlpha(field_index, value.text(), blank);
    case FieldType::kBcd:
      // The span is made from a bare pointer with a fixed size, so the field must be 17 bytes
      // long.
      if (!EncodeBcd(value.bcd(), field.size_byte, std::span<uint8_t, 17>(blank.data(), 17))) {
        return Invalid(field_index, "keine Dezimalzahl mit höchstens " +
                                        std::to_string(field.size_byte) + " Nachkommastellen");
      }
      return Status::Ok();
    case FieldType::kBytes:
      if (value.bytes().size() > blank.size()) {
        return Invalid(field_index, std::to_string(value.bytes().size()) + " Bytes, erlaubt sind " +
                                        std::to_string(blank.size()));
      }
      std::copy(value.bytes().begin(), value.bytes().end(), blank.begin());
      return Status::Ok();
    case FieldType::kMemo:
    case FieldType::kBlob:
    case FieldType::kFormattedMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return EncodeBlobLeader(field_index, value, blank);
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
    case FieldType::kDate:
    case FieldType::kTime:
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
    case FieldType::kLogical:
      break;  // written in place, never through the scratch copy
  }
  return Status::Ok();
}

Status RecordCodec::EncodeAlpha(size_t field_index, const std::string& text,
                                std::span<uint8_t> blank) const {
  if (text.empty()) return Status::Ok();  // Paradox cannot tell "" from blank
  // The result is the length the text needs in the code page; it can exceed the field, which is
  // checked below. It counts encoded bytes, not the UTF-8 bytes of `text`, so an umlaut that takes
  // two bytes in UTF-8 may take one here.
  const auto length = code_page_->FromUtf8(text, blank);
  if (!length) return Invalid(field_index, "ein Zeichen fehlt im Zeichensatz der Tabelle");
  // Only U+0000 becomes a NUL byte.
  if (text.find('\0') != std::string::npos) return Invalid(field_index, "Nullzeichen im Text");
  if (*length > blank.size()) {
    return Invalid(field_index, std::to_string(*length) + " Zeichen, erlaubt sind " +
                                    std::to_string(blank.size()));
  }
  return Status::Ok();
}

Status RecordCodec::EncodeBlobLeader(size_t field_index, const FieldValue& value,
                                     std::span<uint8_t> blank) const {
  const FieldDescriptor& field = fields_[field_index];
  std::string text_bytes;
  std::span<const uint8_t> data;
  if (IsTextBlobType(field.type)) {
    auto encoded = code_page_->FromUtf8(value.text());
    if (!encoded) return Invalid(field_index, "ein Zeichen fehlt im Zeichensatz der Tabelle");
    // `data` is only a view, so the encoded text is moved to a variable that lives until the copy
    // at the end.
    text_bytes = std::move(*encoded);
    data = {reinterpret_cast<const uint8_t*>(text_bytes.data()), text_bytes.size()};
  } else {
    data = value.bytes();
  }
  // The stored length stays 0, so an empty value reads back as null.
  if (data.empty()) return Status::Ok();
  const size_t leader = field.length - BlobReference::kSize;
  // Measured after the conversion to the code page, because those are the bytes that have to fit.
  if (data.size() > leader) {
    return Status(StatusCode::kUnsupported,
                  "Der Wert für Feld '" + names_[field_index] + "' der Tabelle '" + path_ +
                      "' ist länger als der Feldvorspann; BLOB-Daten in der .MB-Datei "
                      "werden noch nicht geschrieben.");
  }
  std::copy(data.begin(), data.end(), blank.begin());
  // Offset 4 of the reference is its length, as ReadBlobReference reads it; in a field of 30 bytes
  // that is byte 24. The block offset and the modification number stay 0. DecodeBlob does not need
  // them here, as a length within the leader keeps it in the record.
  StoreLe32(blank.data() + leader + 4, static_cast<uint32_t>(data.size()));
  return Status::Ok();
}

}  // namespace px
