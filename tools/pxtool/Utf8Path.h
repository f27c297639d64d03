#pragma once

#include <filesystem>
#include <string>

namespace pxtool {

// A path from the program's UTF-8 text. A plain std::string would be taken
// in the ANSI code page on Windows.
inline std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace pxtool
