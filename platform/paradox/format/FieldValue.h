#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace px {

// One field's value as the program sees it. Null (a blank field) is distinct
// from every value, also from an empty text, zero and false.
class FieldValue {
 public:
  enum class Kind {
    kNull,
    kText,     // Alpha, Memo, formatted Memo: UTF-8
    kInteger,  // Short, Long, Autoincrement
    kDouble,   // Number, Currency
    kLogical,
    kDate,       // day number, 1 = 0001-01-01 (proleptic Gregorian)
    kTime,       // milliseconds since midnight
    kTimestamp,  // milliseconds since 0001-01-01 00:00
    kBcd,        // decimal text such as "-12.50"
    kBytes,      // Bytes and binary BLOB/OLE/Graphic fields
  };

  FieldValue() = default;  // null

  static FieldValue Null() { return FieldValue(); }
  static FieldValue Text(std::string utf8) { return WithText(Kind::kText, std::move(utf8)); }
  static FieldValue Integer(int64_t v) { return WithInteger(Kind::kInteger, v); }
  static FieldValue Double(double v) { return WithNumber(Kind::kDouble, v); }
  static FieldValue Logical(bool v) {
    FieldValue value;
    value.SetLogical(v);
    return value;
  }
  static FieldValue Date(int32_t day) { return WithInteger(Kind::kDate, day); }
  static FieldValue Time(int32_t ms) { return WithInteger(Kind::kTime, ms); }
  static FieldValue Timestamp(double ms) { return WithNumber(Kind::kTimestamp, ms); }
  static FieldValue Bcd(std::string decimal) { return WithText(Kind::kBcd, std::move(decimal)); }
  static FieldValue Bytes(std::vector<uint8_t> bytes) {
    FieldValue value;
    value.kind_ = Kind::kBytes;
    value.bytes_ = std::move(bytes);
    return value;
  }

  // Assignments in place, for values decoded record after record into the
  // same vector: a text keeps its buffer, and no temporary value is built.
  void SetNull() { kind_ = Kind::kNull; }
  void SetInteger(Kind kind, int64_t v) {  // kInteger, kDate, kTime
    kind_ = kind;
    integer_ = v;
  }
  void SetNumber(Kind kind, double v) {  // kDouble, kTimestamp
    kind_ = kind;
    number_ = v;
  }
  void SetLogical(bool v) {
    kind_ = Kind::kLogical;
    logical_ = v;
  }
  // Makes the value a text (kText, kBcd) and gives its string to fill.
  std::string& SetText(Kind kind) {
    kind_ = kind;
    return text_;
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }

  // Accessors for the kind at hand; asking for another kind is a programming
  // error (it throws std::bad_variant_access).
  const std::string& text() const {  // kText, kBcd
    Require(kind_ == Kind::kText || kind_ == Kind::kBcd);
    return text_;
  }
  int64_t integer() const {  // kInteger, kDate, kTime
    Require(kind_ == Kind::kInteger || kind_ == Kind::kDate || kind_ == Kind::kTime);
    return integer_;
  }
  double number() const {  // kDouble, kTimestamp
    Require(kind_ == Kind::kDouble || kind_ == Kind::kTimestamp);
    return number_;
  }
  bool logical() const {
    Require(kind_ == Kind::kLogical);
    return logical_;
  }
  int32_t date() const { return static_cast<int32_t>(integer()); }
  int32_t time_ms() const { return static_cast<int32_t>(integer()); }
  double timestamp_ms() const { return number(); }
  const std::string& bcd() const { return text(); }
  const std::vector<uint8_t>& bytes() const {
    Require(kind_ == Kind::kBytes);
    return bytes_;
  }

  friend bool operator==(const FieldValue& a, const FieldValue& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
      case Kind::kNull:
        return true;
      case Kind::kText:
      case Kind::kBcd:
        return a.text_ == b.text_;
      case Kind::kInteger:
      case Kind::kDate:
      case Kind::kTime:
        return a.integer_ == b.integer_;
      case Kind::kDouble:
      case Kind::kTimestamp:
        return a.number_ == b.number_;
      case Kind::kLogical:
        return a.logical_ == b.logical_;
      case Kind::kBytes:
        return a.bytes_ == b.bytes_;
    }
    return false;
  }

 private:
  static FieldValue WithText(Kind kind, std::string text) {
    FieldValue value;
    value.kind_ = kind;
    value.text_ = std::move(text);
    return value;
  }
  static FieldValue WithInteger(Kind kind, int64_t v) {
    FieldValue value;
    value.SetInteger(kind, v);
    return value;
  }
  static FieldValue WithNumber(Kind kind, double v) {
    FieldValue value;
    value.SetNumber(kind, v);
    return value;
  }
  static void Require(bool right_kind) {
    if (!right_kind) throw std::bad_variant_access();
  }

  // Only the member of the kind at hand means anything; the others keep
  // what they held, so that a text's buffer serves the next text.
  Kind kind_ = Kind::kNull;
  int64_t integer_ = 0;
  double number_ = 0;
  bool logical_ = false;
  std::string text_;
  std::vector<uint8_t> bytes_;
};

}  // namespace px
