#pragma once

#include <string>
#include <string_view>

namespace reg {

// The registry holds UTF-16 text; the program speaks UTF-8.

// Bytes that are not valid UTF-8 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Like Utf8ToUtf16, but a byte that starts no valid UTF-8 sequence stands for
// the Latin-1 character of the same code, as a registry file edited by hand
// in a legacy editor would mean it.
std::u16string Utf8OrLatin1ToUtf16(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The form in which key paths and value names are compared: Windows compares
// them by their upper-case form. Covers ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic, which is what names in a registry use in practice.
std::u16string FoldName(std::u16string_view name);

}  // namespace reg
