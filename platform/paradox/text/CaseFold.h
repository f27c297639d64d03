#pragma once

#include <string>
#include <string_view>

namespace px {

// Unicode simple case folding of UTF-8 text (one character to one character,
// so "ß" stays "ß"). Bytes that are not valid UTF-8 pass through unchanged.
std::string FoldCase(std::string_view utf8);

// Folds a single character; characters without a folding come back as they are.
char32_t FoldCase(char32_t ch);

// True when both texts are the same after FoldCase, character by character;
// a byte that is not valid UTF-8 matches only the same invalid byte.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, compared as EqualsIgnoreCase does.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

}  // namespace px
