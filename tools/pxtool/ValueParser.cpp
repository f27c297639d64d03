/*
 * Turns the text of one field into a px::FieldValue. ParseValue makes empty text null and
 * otherwise picks a Read function by field type; these check form and range with the Parse helpers
 * before they set the value. A refusal returns false with a German reason that quotes the text.
 * Text and BCD values are passed on without a check here.
 */
#include "tools/pxtool/ValueParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/base/Calendar.h"

namespace pxtool {
namespace {

// 24 * 60 * 60 * 1000, the first value that is no longer a time of day.
constexpr int64_t kMillisecondsPerDay = 86'400'000;

// std::from_chars takes no leading '+', so one is removed first. The number must reach the end of
// the text: "12a" and "1.5" are refused, and so is a number beyond int64_t.
bool ParseInteger(std::string_view text, int64_t* out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

// Exactly `digits` decimal digits.
bool ParseDigits(std::string_view text, size_t digits, int64_t* out) {
  // The callers ask for nine digits at most, so the sum below stays within int64_t. Signs and
  // blanks are refused as non-digits.
  if (text.size() != digits) return false;
  *out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *out = *out * 10 + (c - '0');
  }
  return true;
}

// 1900 is no leap year, 2000 is one. The remainder tests hold for negative years too.
bool IsLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// [-]Y...Y-MM-DD, years of four digits or more, as FormatDate writes them.
bool ParseDate(std::string_view text, int64_t* day_number) {
  bool negative = false;
  // The sign goes first, so that the search below finds the dash after the year.
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const size_t dash = text.find('-');
  // For "2024-02-29" the dash is at 4, the length is 4 + 6 and the second dash is at 7. The length
  // is tested before text[dash + 3] is read, which keeps that index inside the text.
  if (dash == std::string_view::npos || dash < 4 || text.size() != dash + 6 ||
      text[dash + 3] != '-') {
    return false;
  }
  int64_t year = 0;
  int64_t month = 0;
  int64_t day = 0;
  // Years are limited to nine digits.
  if (dash > 9 || !ParseDigits(text.substr(0, dash), dash, &year) ||
      !ParseDigits(text.substr(dash + 1, 2), 2, &month) ||
      !ParseDigits(text.substr(dash + 4, 2), 2, &day)) {
    return false;
  }
  if (negative) year = -year;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // The extra day is for February in leap years: 2024-02-29 passes, 2023-02-29 does not.
  if (day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0)) return false;
  *day_number = px::DayNumberFromCivil(year, static_cast<int>(month), static_cast<int>(day));
  return true;
}

// [-]HH:MM:SS[.mmm]; hours may exceed 23 as FormatTime writes any number.
bool ParseTime(std::string_view text, int64_t* milliseconds) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int64_t millis = 0;
  // A fraction has exactly three digits. "12:34:56.7" has no point at this place, keeps its tail
  // and fails the length test below.
  if (text.size() > 4 && text[text.size() - 4] == '.') {
    if (!ParseDigits(text.substr(text.size() - 3), 3, &millis)) return false;
    text.remove_suffix(4);
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || colon > 9 || text.size() != colon + 6 ||
      text[colon + 3] != ':') {
    return false;
  }
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  // The parts add up to milliseconds: "01:02:03.004" is 62 minutes, then 3723 seconds, then
  // 3723004.
  if (!ParseDigits(text.substr(0, colon), colon, &hours) ||
      !ParseDigits(text.substr(colon + 1, 2), 2, &minutes) ||
      !ParseDigits(text.substr(colon + 4, 2), 2, &seconds) || minutes > 59 || seconds > 59) {
    return false;
  }
  *milliseconds = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
  // The sign covers the whole time, fraction included: "-00:00:01.500" gives -1500.
  if (negative) *milliseconds = -*milliseconds;
  return true;
}

// Takes two digits per byte in either letter case, so "0aFF" gives 0x0A and 0xFF and an odd length
// is refused. After a bad digit `out` holds the bytes read so far.
bool ParseHex(std::string_view text, std::vector<uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

using Kind = px::FieldValue::Kind;

// Returns false so that a reader can report and return in one statement.
bool Refuse(std::string_view text, const char* what, std::string* why) {
  *why = "'" + std::string(text) + "' " + what;
  return false;
}

// Each of these reads one kind of value; the value is set in place, since a
// row's values are parsed into the same ones row after row.

bool ReadInteger(std::string_view text, px::FieldValue* value, std::string* why) {
  int64_t v = 0;
  if (!ParseInteger(text, &v)) return Refuse(text, "ist keine Zahl", why);
  value->SetInteger(Kind::kInteger, v);
  return true;
}

bool ReadNumber(std::string_view text, px::FieldValue* value, std::string* why) {
  double v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars reads a decimal point in any locale, so "1,5" stops at the comma and is refused. It
  // also accepts "inf" and "nan", which isfinite keeps out.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return Refuse(text, "ist keine Zahl", why);
  }
  value->SetNumber(Kind::kDouble, v);
  return true;
}

bool ReadLogical(std::string_view text, px::FieldValue* value, std::string* why) {
  if (text != "true" && text != "false") {
    return Refuse(text, "ist kein logischer Wert (true oder false)", why);
  }
  value->SetLogical(text == "true");
  return true;
}

bool ReadDate(std::string_view text, px::FieldValue* value, std::string* why) {
  int64_t day = 0;
  // The range is tested on the 64-bit number, before the cast could change it. INT32_MIN itself is
  // refused as well.
  if (!ParseDate(text, &day) || day < INT32_MIN + 1 || day > INT32_MAX) {
    return Refuse(text, "ist kein Datum (JJJJ-MM-TT)", why);
  }
  value->SetInteger(Kind::kDate, static_cast<int32_t>(day));
  return true;
}

bool ReadTime(std::string_view text, px::FieldValue* value, std::string* why) {
  int64_t ms = 0;
  // ParseTime allows hours above 23, so this range is what limits a time: "24:00:00" passes as
  // 86400000.
  if (!ParseTime(text, &ms) || ms < INT32_MIN + 1 || ms > INT32_MAX) {
    return Refuse(text, "ist keine Uhrzeit (HH:MM:SS oder HH:MM:SS.mmm)", why);
  }
  value->SetInteger(Kind::kTime, static_cast<int32_t>(ms));
  return true;
}

bool ReadTimestamp(std::string_view text, px::FieldValue* value, std::string* why) {
  const size_t split = text.find_first_of("T ");
  int64_t day = 0;
  int64_t ms = 0;
  // A timestamp needs a real time of day, so the negative times and hours above 23 that ParseTime
  // accepts are refused here.
  if (split == std::string_view::npos || !ParseDate(text.substr(0, split), &day) ||
      !ParseTime(text.substr(split + 1), &ms) || ms < 0 || ms >= kMillisecondsPerDay) {
    return Refuse(text, "ist kein Zeitstempel (JJJJ-MM-TTTHH:MM:SS)", why);
  }
  value->SetNumber(Kind::kTimestamp, static_cast<double>(day * kMillisecondsPerDay + ms));
  return true;
}

bool ReadBytes(std::string_view text, px::FieldValue* value, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!ParseHex(text, &bytes)) {
    return Refuse(text, "sind keine Bytes in Hexadezimalschreibweise", why);
  }
  *value = px::FieldValue::Bytes(std::move(bytes));
  return true;
}

}  // namespace

bool ParseValue(px::FieldType type, std::string_view text, px::FieldValue* value,
                std::string* why) {
  using px::FieldType;
  // Decided before the type is looked at, so the readers below are not called with empty text.
  if (text.empty()) {
    value->SetNull();
    return true;
  }
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kMemo:
    case FieldType::kFormattedMemo:
      // Assigning into the string already held by the value can reuse its memory from row to row.
      value->SetText(Kind::kText).assign(text);
      return true;
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
      return ReadInteger(text, value, why);
    case FieldType::kNumber:
    case FieldType::kCurrency:
      return ReadNumber(text, value, why);
    case FieldType::kLogical:
      return ReadLogical(text, value, why);
    case FieldType::kDate:
      return ReadDate(text, value, why);
    case FieldType::kTime:
      return ReadTime(text, value, why);
    case FieldType::kTimestamp:
      return ReadTimestamp(text, value, why);
    case FieldType::kBcd:
      // The codec checks the digits against the field's decimals.
      value->SetText(Kind::kBcd).assign(text);
      return true;
    case FieldType::kBytes:
    case FieldType::kBlob:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return ReadBytes(text, value, why);
  }
  // Reached when the type is none of the cases above, each of which returns.
  return Refuse(text, "ist keine Zahl", why);
}

}  // namespace pxtool
