#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paradox/format/FieldValue.h"

namespace pxtool {

// Values as pxtool prints them: dates YYYY-MM-DD, times HH:MM:SS with .mmm
// when there are milliseconds, timestamps YYYY-MM-DDTHH:MM:SS[.mmm], numbers
// as the shortest decimal that reads back to the same double, logical values
// true/false, bytes as lowercase hex.
std::string PlainText(const px::FieldValue& value);  // "" for null
// The value as a JSON literal: null, a number, true/false or a string.
std::string JsonLiteral(const px::FieldValue& value);

std::string FormatDate(int64_t day_number);
std::string FormatTime(int64_t milliseconds);
std::string FormatTimestamp(double milliseconds);
std::string ShortestDouble(double value);

std::string CsvField(std::string_view text);    // RFC 4180 quoting where needed
std::string JsonString(std::string_view utf8);  // quoted and escaped

}  // namespace pxtool
