/*
 * Turns field values into text for printing, as plain text, JSON literals or CSV fields. PlainText
 * picks a formatter by the value's kind, and JsonLiteral builds on its result, quoting and
 * escaping it unless the kind has a bare JSON form. Timestamps are split into a day number and
 * milliseconds within that day, which then go through the same date and clock code as separate
 * dates and times. CsvField works on finished text. The functions share no mutable state, so they
 * can be called in any order.
 */
#include "tools/pxtool/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/paradox/base/Calendar.h"

namespace pxtool {
namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;

// Rounds down where C++ division rounds toward zero: for -1 ms, -1 / 86,400,000 is 0 and the
// correction makes it day -1. b must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::string TwoDigits(int64_t v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(v));
  return buffer;
}

// Expects a count that is not negative. Hours are not reduced modulo 24, so 90,000,000 gives
// 25:00:00.
std::string ClockText(int64_t ms_of_day) {
  std::string text = TwoDigits(ms_of_day / 3'600'000) + ":" + TwoDigits(ms_of_day / 60'000 % 60) +
                     ":" + TwoDigits(ms_of_day / 1000 % 60);
  if (ms_of_day % 1000 != 0) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(ms_of_day % 1000));
    text += buffer;
  }
  return text;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

}  // namespace

std::string FormatDate(int64_t day_number) {
  const px::CivilDate date = px::CivilFromDayNumber(day_number);
  char buffer[48];
  if (date.year >= 0 && date.year <= 9999) {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d", static_cast<long long>(date.year),
                  date.month, date.day);
  } else if (date.year < 0) {  // proleptic years before 1 BC, as ISO 8601 writes them
    // The minus is literal and the year negated, so the zero padding counts digits only: -44
    // prints as -0044, where %04lld on the negative number would give -044.
    std::snprintf(buffer, sizeof buffer, "-%04lld-%02d-%02d", -static_cast<long long>(date.year),
                  date.month, date.day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld-%02d-%02d", static_cast<long long>(date.year),
                  date.month, date.day);
  }
  return buffer;
}

// GCC 12 takes the copy in "-" + std::string for an overlapping one at -O2
// and above (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string FormatTime(int64_t milliseconds) {
  // Stored times are any 32-bit number; outside one day they still print
  // without wrapping, so nothing is hidden.
  if (milliseconds < 0) return "-" + ClockText(-milliseconds);
  return ClockText(milliseconds);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string FormatTimestamp(double milliseconds) {
  // Rounding comes before the split so that it can carry into the next day: 86,399,999.6 becomes
  // day 1 at 00:00:00.
  const int64_t total = std::llround(milliseconds);
  const int64_t day = FloorDiv(total, kMillisecondsPerDay);
  // Since the day was rounded down, the remainder is always 0 to 86,399,999, even before day 0.
  return FormatDate(day) + "T" + ClockText(total - day * kMillisecondsPerDay);
}

std::string ShortestDouble(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so result.ptr marks the end.
  return std::string(buffer, result.ptr);
}

std::string PlainText(const px::FieldValue& value) {
  using Kind = px::FieldValue::Kind;
  switch (value.kind()) {
    case Kind::kNull:
      return "";
    case Kind::kText:
      return value.text();
    case Kind::kInteger:
      return std::to_string(value.integer());
    case Kind::kDouble:
      return ShortestDouble(value.number());
    case Kind::kLogical:
      return value.logical() ? "true" : "false";
    case Kind::kDate:
      return FormatDate(value.date());
    case Kind::kTime:
      return FormatTime(value.time_ms());
    case Kind::kTimestamp:
      return FormatTimestamp(value.timestamp_ms());
    case Kind::kBcd:
      return value.bcd();
    case Kind::kBytes:
      return Hex(value.bytes());
  }
  return "";
}

std::string JsonLiteral(const px::FieldValue& value) {
  using Kind = px::FieldValue::Kind;
  switch (value.kind()) {
    // Null needs its own case: PlainText returns "" for it, which would come out as an empty JSON
    // string.
    case Kind::kNull:
      return "null";
    case Kind::kInteger:
    case Kind::kDouble:
    case Kind::kLogical:
    case Kind::kBcd:  // "-12.50" is a JSON number as it stands
      return PlainText(value);
    default:
      return JsonString(PlainText(value));
  }
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside the field is doubled: a"b becomes "a""b".
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the u < 0x20 test
    // below; as unsigned they are copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
          out += buffer;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace pxtool
