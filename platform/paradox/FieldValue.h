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
  static FieldValue Text(std::string utf8) { return FieldValue(Kind::kText, std::move(utf8)); }
  static FieldValue Integer(int64_t v) { return FieldValue(Kind::kInteger, v); }
  static FieldValue Double(double v) { return FieldValue(Kind::kDouble, v); }
  static FieldValue Logical(bool v) { return FieldValue(Kind::kLogical, v); }
  static FieldValue Date(int32_t day) { return FieldValue(Kind::kDate, int64_t{day}); }
  static FieldValue Time(int32_t ms) { return FieldValue(Kind::kTime, int64_t{ms}); }
  static FieldValue Timestamp(double ms) { return FieldValue(Kind::kTimestamp, ms); }
  static FieldValue Bcd(std::string decimal) { return FieldValue(Kind::kBcd, std::move(decimal)); }
  static FieldValue Bytes(std::vector<uint8_t> bytes) {
    return FieldValue(Kind::kBytes, std::move(bytes));
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }

  // Accessors for the kind at hand; asking for another kind is a programming
  // error (std::get throws bad_variant_access).
  const std::string& text() const { return std::get<std::string>(data_); }  // kText, kBcd
  int64_t integer() const { return std::get<int64_t>(data_); }  // kInteger, kDate, kTime
  double number() const { return std::get<double>(data_); }     // kDouble, kTimestamp
  bool logical() const { return std::get<bool>(data_); }
  int32_t date() const { return static_cast<int32_t>(integer()); }
  int32_t time_ms() const { return static_cast<int32_t>(integer()); }
  double timestamp_ms() const { return number(); }
  const std::string& bcd() const { return text(); }
  const std::vector<uint8_t>& bytes() const { return std::get<std::vector<uint8_t>>(data_); }

  friend bool operator==(const FieldValue& a, const FieldValue& b) {
    return a.kind_ == b.kind_ && a.data_ == b.data_;
  }

 private:
  using Data =
      std::variant<std::monostate, std::string, int64_t, double, bool, std::vector<uint8_t>>;
  template <typename T>
  FieldValue(Kind kind, T&& value) : kind_(kind), data_(std::forward<T>(value)) {}

  Kind kind_ = Kind::kNull;
  Data data_;
};

}  // namespace px
