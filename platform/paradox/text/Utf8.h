#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace px {

// Appends the UTF-8 form of ch (a Unicode scalar value) to *out.
void AppendUtf8(char32_t ch, std::string* out);

// Reads one character of UTF-8 at *pos and advances *pos past it. Strict:
// overlong forms, surrogates, values above U+10FFFF and cut-off sequences give
// nullopt, and *pos then moves past the first byte only.
std::optional<char32_t> NextUtf8(std::string_view text, size_t* pos);

}  // namespace px
