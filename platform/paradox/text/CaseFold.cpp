#include "platform/paradox/text/CaseFold.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/paradox/text/TextTables.h"
#include "platform/paradox/text/Utf8.h"

namespace px {
namespace {

// One unit of text for comparison: a folded character, or a byte that is not
// valid UTF-8 (kept apart so that it never matches a character).
struct Unit {
  bool valid;
  char32_t value;
  bool operator==(const Unit&) const = default;
};

Unit NextUnit(std::string_view text, size_t* pos) {
  const size_t start = *pos;
  const std::optional<char32_t> ch = NextUtf8(text, pos);
  if (!ch) return {false, static_cast<unsigned char>(text[start])};
  return {true, FoldCase(*ch)};
}

unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool SameAsciiIgnoringCase(char a, char b) {
  return AsciiLower(static_cast<unsigned char>(a)) == AsciiLower(static_cast<unsigned char>(b));
}

std::string MapBytes(std::string_view text, unsigned char (*map)(unsigned char)) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(map(static_cast<unsigned char>(c)));
  return out;
}

constexpr uint64_t kHighBits = 0x8080808080808080;

// Eight ASCII bytes with their capital letters made small: a byte's high
// bit is set by adding 0x3F when it is at least 'A', by adding 0x25 when it
// is past 'Z' (no sum carries into the next byte, as every byte is < 0x80).
uint64_t AsciiLowerWord(uint64_t word) {
  constexpr uint64_t kFromA = 0x3F3F3F3F3F3F3F3F;
  constexpr uint64_t kPastZ = 0x2525252525252525;
  const uint64_t capitals = (word + kFromA) & ~(word + kPastZ) & kHighBits;
  return word | (capitals >> 2);
}

uint64_t LoadWord(std::string_view text, size_t pos) {
  uint64_t word;
  std::memcpy(&word, text.data() + pos, sizeof word);
  return word;
}

// Compares `a` from *pa with `b` from *pb, character by character, until
// one of them ends; false at the first characters that differ. Searches
// compare mostly ASCII names a record at a time, so eight ASCII bytes of
// each are compared at once, and two ASCII bytes on the spot.
bool SameUntilOneEnds(std::string_view a, size_t* pa, std::string_view b, size_t* pb) {
  size_t ia = *pa;
  size_t ib = *pb;
  while (ia + 8 <= a.size() && ib + 8 <= b.size()) {
    const uint64_t wa = LoadWord(a, ia);
    const uint64_t wb = LoadWord(b, ib);
    if (((wa | wb) & kHighBits) != 0) break;
    // ASCII folds byte by byte, so eight bytes that differ folded differ.
    if (AsciiLowerWord(wa) != AsciiLowerWord(wb)) return false;
    ia += 8;
    ib += 8;
  }
  *pa = ia;
  *pb = ib;
  while (*pa < a.size() && *pb < b.size()) {
    const auto ca = static_cast<unsigned char>(a[*pa]);
    const auto cb = static_cast<unsigned char>(b[*pb]);
    if ((ca | cb) < 0x80) {
      if (AsciiLower(ca) != AsciiLower(cb)) return false;
      ++*pa;
      ++*pb;
    } else if (!(NextUnit(a, pa) == NextUnit(b, pb))) {
      return false;
    }
  }
  return true;
}

}  // namespace

char32_t FoldCase(char32_t ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch;
  const tables::CaseFoldPair* begin = tables::kCaseFold;
  const tables::CaseFoldPair* end = tables::kCaseFold + tables::kCaseFoldCount;
  const tables::CaseFoldPair* it = std::lower_bound(
      begin, end, ch, [](const tables::CaseFoldPair& p, char32_t c) { return p.from < c; });
  return (it != end && it->from == ch) ? it->to : ch;
}

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const std::optional<char32_t> ch = NextUtf8(utf8, &pos);
    if (ch) {
      AppendUtf8(FoldCase(*ch), &out);
    } else {
      out.push_back(utf8[start]);
    }
  }
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  size_t pa = 0;
  size_t pb = 0;
  return SameUntilOneEnds(a, &pa, b, &pb) && pa == a.size() && pb == b.size();
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  size_t pt = 0;
  size_t pp = 0;
  return SameUntilOneEnds(text, &pt, prefix, &pp) && pp == prefix.size();
}

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameAsciiIgnoringCase);
}

bool EndsWithAsciiIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsAsciiIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string AsciiLowerCase(std::string_view text) {
  return MapBytes(text, AsciiLower);
}

std::string AsciiUpperCase(std::string_view text) {
  return MapBytes(text, AsciiUpper);
}

}  // namespace px
