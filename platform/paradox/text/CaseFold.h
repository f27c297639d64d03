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

// The same for names that are matched as bytes, whatever their coding: the
// file names the engine looks for in a folder (a table's companions, its
// journal, BDE's lock files), language driver names, keywords of a path.
// Only ASCII letters fold, as the bytes' coding is not known there: every
// other byte matches only itself.
bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b);
bool EndsWithAsciiIgnoreCase(std::string_view text, std::string_view suffix);
// `text` with its ASCII letters made small or capital, every other byte kept.
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);

}  // namespace px
