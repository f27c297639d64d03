#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace px::win32 {

// The engine speaks UTF-8; the Win32 file calls take UTF-16. nullopt when
// `text` is not valid UTF-8 (no file can have such a name).
std::optional<std::wstring> ToWide(std::string_view text);

// Unpaired surrogates (possible in NTFS names) become U+FFFD.
std::string FromWide(std::wstring_view text);

}  // namespace px::win32
