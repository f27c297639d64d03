/*
 * Converts registry text between UTF-8 and UTF-16 and folds names for comparison. Both decoding
 * functions share Decode and differ only in what a bad byte turns into. Folding works on single
 * UTF-16 units, so names must be decoded first and keep their length.
 */
#include "platform/registry/RegistryText.h"

#include <cstdint>
#include <optional>

#include "platform/paradox/text/Utf8.h"

namespace reg {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(char32_t code, std::u16string* out) {
  if (code < 0x10000) {
    out->push_back(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00.
    out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

std::u16string Decode(std::string_view text, bool latin1_fallback) {
  std::u16string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const std::optional<char32_t> code = px::NextUtf8(text, &pos);
    if (code) {
      AppendUtf16(*code, &result);
    } else {
      // After a failure NextUtf8 has moved one byte only, so each bad byte gives one unit and
      // decoding resumes right behind it.
      AppendUtf16(latin1_fallback ? static_cast<uint8_t>(text[start]) : kReplacement, &result);
    }
  }
  return result;
}

// Returns the upper-case unit, or the unit itself where no rule applies; surrogates pass through
// unchanged, so pairs stay intact.
char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // 0xF7 is the division sign, which has no upper case though it sits among the letters.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  // The upper case of this letter lies outside Latin-1, so the fixed distance of 0x20 does not
  // fit.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower case as even/odd, shifted by one in
    // two stretches. Dotted and dotless i do not pair with each other.
    if (c == 0x130 || c == 0x131) return c;
    const bool pairs_odd_lower = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool pairs_even_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // 0x101 folds to 0x100 here, while in the other stretches the even unit is the lower one:
    // 0x13A folds to 0x139.
    if (pairs_odd_lower && (c & 1)) return static_cast<char16_t>(c - 1);
    if (pairs_even_lower && !(c & 1)) return static_cast<char16_t>(c - 1);
    return c;
  }
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3C9) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  return Decode(text, false);
}

std::u16string Utf8OrLatin1ToUtf16(std::string_view text) {
  return Decode(text, true);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i skips the low half.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    px::AppendUtf8(code, &result);
  }
  return result;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string result(name);
  for (char16_t& c : result) c = FoldUnit(c);
  return result;
}

}  // namespace reg
