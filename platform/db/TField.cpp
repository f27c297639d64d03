/*
 * Turns the value of one column into text and variants and back, with the data set holding the
 * value itself. Reads fetch the engine value through GetFieldValue and format it by the kind of
 * that value; writes go the other way, where Convert picks the engine kind from the field's type.
 * An assignment through SetAsVariant reaches the data set's pending record only in edit or insert
 * state and after the converted value has passed CanStore. Input that cannot be converted ends in
 * an EDatabaseError carrying the field's name, which TryConvert turns into false.
 */
#include "platform/db/TField.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/db/Exceptions.h"
#include "platform/db/Messages.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TextFormat.h"
#include "platform/paradox/base/Calendar.h"
#include "platform/paradox/text/CaseFold.h"
#include "platform/paradox/text/Utf8.h"

namespace {

// TDateTime counts days from 1899-12-30; the engine counts from 0001-01-01 = 1,
// in days for a date and in milliseconds of the same day numbers for a
// timestamp (0001-01-01 00:00 is 86 400 000).
constexpr int64_t kDateTimeEpoch = px::DayNumberFromCivil(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Gives the fewest digits that read back as the same double, so 0.1 stays "0.1". to_chars writes
// no terminating zero, hence the length taken from result.ptr, and it uses a point whatever the
// locale.
std::string ShortestDouble(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string TwoDigits(int64_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
  return text;
}

std::string DateText(int64_t day) {
  px::CivilDate d = px::CivilFromDayNumber(day);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04lld", d.day, d.month,
                static_cast<long long>(d.year));
  return text;
}

// Splits milliseconds since midnight and drops the part below a second: 45 296 789 gives
// "12:34:56".
std::string TimeText(int64_t ms) {
  return TwoDigits(ms / 3600000) + ":" + TwoDigits(ms / 60000 % 60) + ":" +
         TwoDigits(ms / 1000 % 60);
}

// Cuts UTF-8 text after `characters` characters.
std::string CutToCharacters(const std::string& text, int characters) {
  size_t pos = 0;
  for (int n = 0; n < characters && pos < text.size(); ++n) {
    if (!px::NextUtf8(text, &pos)) ++pos;  // a stray byte counts as one character
  }
  // The cut falls between characters, so a multibyte one is not split: "Grüße" cut to 3 characters
  // keeps 4 bytes, "Grü".
  return text.substr(0, pos);
}

bool ParseInteger(std::string_view text, int64_t* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so the plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), *out);
  // The whole text must be used up: "12a" and "2,5" both fail here although from_chars reads their
  // leading digits.
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

bool ParseDouble(std::string text, double* out) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // German users write a decimal comma.
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  if (text.empty()) return false;
  auto result = std::from_chars(text.data(), text.data() + text.size(), *out);
  // from_chars also accepts "inf" and "nan"; the finite check keeps them out of the numeric
  // fields.
  return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
         std::isfinite(*out);
}

// A variant as text, for the fields that take any value as its text.
std::string VariantText(const Variant& value) {
  using T = Variant::Type;
  switch (value.VarType()) {
    case T::varString:
      return value.AsString();
    case T::varInteger:
      return std::to_string(value.AsInteger());
    case T::varDouble:
      return ShortestDouble(value.AsDouble());
    case T::varBoolean:
      return value.AsBoolean() ? "True" : "False";
    case T::varNull:
      break;
  }
  return "";
}

// Numbers as the original variant conversion gives them: true is -1.
bool VariantNumber(const Variant& value, double* out) {
  using T = Variant::Type;
  switch (value.VarType()) {
    case T::varString:
      return ParseDouble(value.AsString(), out);
    case T::varInteger:
      *out = static_cast<double>(value.AsInteger());
      return true;
    case T::varDouble:
      *out = value.AsDouble();
      return std::isfinite(*out);
    case T::varBoolean:
      *out = value.AsBoolean() ? -1.0 : 0.0;
      return true;
    case T::varNull:
      break;
  }
  return false;
}

}  // namespace

TField::TField(TDataSet* data_set, int index, std::string name, TFieldType type, int size,
               bool required, bool read_only)
    : data_set_(data_set),
      index_(index),
      name_(std::move(name)),
      type_(type),
      size_(size),
      required_(required),
      read_only_(read_only) {}

// Both must allow it: the field's own flag and the data set, which refuses when its table is open
// for reading only.
bool TField::CanModify() const { return !read_only_ && data_set_->CanModify(); }

bool TField::IsNull() const { return data_set_->GetFieldValue(index_).is_null(); }

std::string TField::AsString() const { return ValueText(data_set_->GetFieldValue(index_)); }

// Asks about the text exactly as given; unlike an assignment, nothing is cut to the field's size
// first.
bool TField::CanStoreText(const std::string& text) const {
  return data_set_->CanStore(index_, px::FieldValue::Text(text));
}

std::string TField::ValueText(const px::FieldValue& v) {
  using K = px::FieldValue::Kind;
  switch (v.kind()) {
    case K::kNull:
      return "";
    case K::kText:
    case K::kBcd:
      return v.text();
    case K::kInteger:
      return std::to_string(v.integer());
    case K::kDouble:
      return ShortestDouble(v.number());
    case K::kLogical:
      return v.logical() ? "True" : "False";
    case K::kDate:
      return DateText(v.date());
    case K::kTime:
      return TimeText(v.time_ms());
    case K::kTimestamp: {
      // The cast drops fractions of a millisecond. The quotient is then the day number and the
      // remainder the time: 86 400 000 gives day 1 and 0 ms, shown as "01.01.0001 00:00:00".
      auto ms = static_cast<int64_t>(v.timestamp_ms());
      return DateText(ms / 86400000) + " " + TimeText(ms % 86400000);
    }
    case K::kBytes:
      return std::string(v.bytes().begin(), v.bytes().end());
  }
  return "";
}

Variant TField::AsVariant() const {
  px::FieldValue v = data_set_->GetFieldValue(index_);
  using K = px::FieldValue::Kind;
  switch (v.kind()) {
    case K::kNull:
      return Variant::Null();
    case K::kText:
      return Variant(v.text());
    case K::kInteger:
      return Variant(v.integer());
    case K::kDouble:
      return Variant(v.number());
    case K::kLogical:
      return Variant(v.logical());
    case K::kBcd: {
      double d = 0;
      // Decimal text becomes a double where it parses, and otherwise is handed on as text rather
      // than lost.
      return ParseDouble(v.text(), &d) ? Variant(d) : Variant(v.text());
    }
    case K::kDate:
      // Moves the day number to the variant's epoch: 1900-01-01 becomes 2.0. ConvertToDateOrTime
      // adds the same constant back, so the two must change together.
      return Variant(static_cast<double>(v.date() - kDateTimeEpoch));
    case K::kTime:
      // The divisor is a double, so the result is a fraction of a day: 64 800 000 ms (18:00)
      // becomes 0.75.
      return Variant(v.time_ms() / kMsPerDay);
    case K::kTimestamp:
      return Variant(v.timestamp_ms() / kMsPerDay - static_cast<double>(kDateTimeEpoch));
    case K::kBytes:
      return Variant(std::string(v.bytes().begin(), v.bytes().end()));
  }
  return Variant::Null();
}

void TField::InvalidValue() const { throw EDatabaseError(FormatName(dbmsg::kInvalidFieldValue, name_)); }

px::FieldValue TField::Convert(const Variant& value) const {
  // Null is accepted for every field type, before any conversion; whether the field is required is
  // not asked here.
  if (value.IsNull()) return px::FieldValue::Null();
  switch (type_) {
    case ftString: {
      // An Alpha field stores an empty text as blank, so it is null at once:
      // a cleared required name must fail the required check, not post.
      std::string text = CutToCharacters(VariantText(value), size_);
      if (text.empty()) return px::FieldValue::Null();
      return px::FieldValue::Text(std::move(text));
    }
    case ftMemo:
    case ftFmtMemo:
      // Memo text is not cut to size_, and an empty one stays a text value instead of becoming
      // null.
      return px::FieldValue::Text(VariantText(value));
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
      return ConvertToInteger(value);
    case ftBoolean:
      return ConvertToLogical(value);
    case ftFloat:
    case ftCurrency: {
      double number = 0;
      if (!VariantNumber(value, &number)) InvalidValue();
      return px::FieldValue::Double(number);
    }
    case ftBCD: {
      double number = 0;
      if (!VariantNumber(value, &number)) InvalidValue();
      char text[64];
      // size_ is the number of decimals here: with 2, 3.14159 becomes "3.14". The lower bound of 0
      // matters because printf ignores a negative precision and would write six decimals.
      std::snprintf(text, sizeof text, "%.*f", std::max(0, size_), number);
      return px::FieldValue::Bcd(text);
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
      return ConvertToDateOrTime(value);
    case ftBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle: {
      std::string bytes = VariantText(value);
      return px::FieldValue::Bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    case ftUnknown:
      break;
  }
  InvalidValue();
}

// Whole numbers and whole-number texts are taken directly; anything else goes through a double and
// is rounded, so "2,5" gives 2 and "3,5" gives 4. True arrives as -1.
px::FieldValue TField::ConvertToInteger(const Variant& value) const {
  using T = Variant::Type;
  double number = 0;
  int64_t whole = 0;
  if (value.VarType() == T::varInteger) {
    whole = value.AsInteger();
    number = static_cast<double>(whole);
  } else if (value.VarType() == T::varString && ParseInteger(value.AsString(), &whole)) {
    number = static_cast<double>(whole);
  } else if (VariantNumber(value, &number)) {
    // Halves go to the even neighbour, as the original rounding does.
    number = std::nearbyint(number);
    // Must come before the cast, since converting a double outside the int64_t range is undefined.
    // Such numbers get the invalid-value message, smaller ones outside the field's range the range
    // message below.
    if (std::fabs(number) > 9.2e18) InvalidValue();
    whole = static_cast<int64_t>(number);
  } else {
    InvalidValue();
  }
  const double min = type_ == ftSmallint ? -32768.0 : -2147483648.0;
  const double max = type_ == ftSmallint ? 32767.0 : 2147483647.0;
  if (number < min || number > max) {
    throw EDatabaseError(FormatRange(number, name_, min, max));
  }
  return px::FieldValue::Integer(whole);
}

// Takes a boolean, the words true and false in either case, or a number, where anything but zero
// is true. "2" is therefore true, while "yes" or an empty text is refused.
px::FieldValue TField::ConvertToLogical(const Variant& value) const {
  using T = Variant::Type;
  if (value.VarType() == T::varBoolean) return px::FieldValue::Logical(value.AsBoolean());
  if (value.VarType() == T::varString) {
    if (px::EqualsIgnoreCase(value.AsString(), "true")) return px::FieldValue::Logical(true);
    if (px::EqualsIgnoreCase(value.AsString(), "false")) return px::FieldValue::Logical(false);
  }
  double number = 0;
  if (!VariantNumber(value, &number)) InvalidValue();
  return px::FieldValue::Logical(number != 0);
}

px::FieldValue TField::ConvertToDateOrTime(const Variant& value) const {
  double days = 0;
  // Text is ruled out first, because VariantNumber would otherwise read "1.5" as a count of days.
  if (value.VarType() == Variant::Type::varString || !VariantNumber(value, &days)) {
    InvalidValue();
  }
  if (type_ == ftDate) {
    return px::FieldValue::Date(static_cast<int32_t>(std::floor(days)) +
                                static_cast<int32_t>(kDateTimeEpoch));
  }
  // The part after the whole day is the time: 2.75 leaves 0.75, stored as 64 800 000 ms. A date
  // field has already returned with day 2, 1900-01-01.
  double fraction = days - std::floor(days);
  if (type_ == ftTime) {
    return px::FieldValue::Time(static_cast<int32_t>(std::llround(fraction * kMsPerDay)));
  }
  return px::FieldValue::Timestamp((days + static_cast<double>(kDateTimeEpoch)) * kMsPerDay);
}

// On false, *out keeps its old value, since Convert throws before the assignment. True means only
// that the conversion worked; CanStore is not asked.
bool TField::TryConvert(const Variant& value, px::FieldValue* out) const {
  try {
    *out = Convert(value);
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

// All checks run before SetFieldValue, so a refused assignment leaves the pending record as it
// was. It does not start an edit itself: the data set must already be in edit or insert state.
void TField::SetAsVariant(const Variant& value) {
  if (read_only_) throw EDatabaseError(FormatName(dbmsg::kFieldReadOnly, name_));
  TDataSetState state = data_set_->State();
  if (state != dsEdit && state != dsInsert) data_set_->DatabaseError(dbmsg::kNotEditing);
  px::FieldValue converted = Convert(value);
  // What the table's files cannot hold (a character outside its code page)
  // is refused here, never replaced.
  if (!data_set_->CanStore(index_, converted)) InvalidValue();
  data_set_->SetFieldValue(index_, std::move(converted));
}
