/*
 * Converts single characters between code points and UTF-8. The encoder picks one to four bytes by
 * the size of the value; the decoder takes the length from the lead byte, gathers six bits from
 * each following byte and checks the result last. The decoder moves on by at least one byte even
 * on failure, so a caller's loop over a text ends.
 */
#include "platform/paradox/text/Utf8.h"

#include <cstdint>

namespace px {

void AppendUtf8(char32_t ch, std::string* out) {
  if (ch < 0x80) {
    out->push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::optional<char32_t> NextUtf8(std::string_view text, size_t* pos) {
  const size_t start = *pos;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // The caller must pass *pos below text.size(), since this byte is read without a check.
  const uint8_t lead = byte(start);
  *pos = start + 1;
  if (lead < 0x80) return lead;

  size_t length;
  char32_t ch;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, or a lead that only overlong forms use
  }
  // Written as a subtraction from the size, which cannot wrap because start lies inside the text.
  if (text.size() - start < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(start + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (next & 0x3F);
  }
  // The bit pattern alone does not prove a value valid: E0 80 80 yields 0, below the 0x800 that
  // three bytes must reach, and ED A0 80 yields the surrogate 0xD800.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  *pos = start + length;
  return ch;
}

}  // namespace px
