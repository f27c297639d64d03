#pragma once

#include <string>
#include <string_view>

#include "platform/paradox/format/FieldType.h"
#include "platform/paradox/format/FieldValue.h"

namespace pxtool {

// Reads a value of a field of `type` as pxtool prints it (ValueText.h):
// dates YYYY-MM-DD, times HH:MM:SS[.mmm], timestamps with a T (or a blank)
// between the two, numbers with a decimal point, logical values true/false,
// bytes as hex, anything else as text. Empty text is a blank value. False,
// with a German reason in *why, for text that is no such value; whether the
// field can hold the value (its length, its range) is the engine's check.
bool ParseValue(px::FieldType type, std::string_view text, px::FieldValue* value, std::string* why);

}  // namespace pxtool
