/*
 * Pins down the registry's text conversions with tables of cases: UTF-8 to UTF-16 and back, the
 * replacement of malformed input, and the case folding of names.
 */
#include "platform/registry/RegistryText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RegistryTextTest, Utf8AndUtf16ConvertBothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The explicit length 3 carries the embedded NUL, where a plain literal would stop at "a".
  // Literals are split before "e" because it would otherwise be read as another hex digit of the
  // escape.
  const Case cases[] = {
      {"", u""},
      {"Etiketten", u"Etiketten"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       u"Gr\u00f6\u00dfe"},
      {"\xE2\x82\xAC", u"\u20ac"},
      {"\xF0\x9D\xA5\xB7", u"\U0001D977"},  // outside the BMP: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(reg::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(RegistryTextTest, InvalidInputIsReplacedNotTrusted) {
  struct Case {
    std::string bytes;
    std::u16string strict;
    std::u16string lenient;  // bytes of a legacy editor read as Latin-1
  };
  // Strict conversion gives one U+FFFD per bad byte here, so the two bytes E2 82 become two. The
  // lenient one maps each byte to the character of the same value: F6 becomes U+00F6.
  const Case cases[] = {
      {"Gr\xF6\xDF"
       "e",
       u"Gr\ufffd\ufffde", u"Gr\u00f6\u00dfe"},
      {"\xC0\xAF", u"\ufffd\ufffd", u"\u00c0\u00af"},                  // overlong '/'
      {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd", u"\u00ed\u00a0\u0080"},  // encoded surrogate
      {"\xE2\x82", u"\ufffd\ufffd", u"\u00e2\u0082"},                  // cut off
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg::Utf8ToUtf16(c.bytes), c.strict);
    EXPECT_EQ(reg::Utf8OrLatin1ToUtf16(c.bytes), c.lenient);
  }
  // A lone surrogate becomes U+FFFD, EF BF BD in UTF-8, and the "x" after it survives.
  EXPECT_EQ(reg::Utf16ToUtf8(std::u16string(1, u'\xd800') + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(reg::Utf16ToUtf8(std::u16string(1, u'\xdc00')), "\xEF\xBF\xBD");
}

TEST(RegistryTextTest, NamesFoldToTheirUpperCase) {
  struct Case {
    std::u16string lower;
    std::u16string upper;
  };
  const Case cases[] = {
      {u"software\\wine", u"SOFTWARE\\WINE"},
      {u"\u00e4\u00f6\u00fc\u00e9\u00fe", u"\u00c4\u00d6\u00dc\u00c9\u00de"},
      {u"\u00ff", u"\u0178"},
      {u"\u0101\u013a\u0142\u0144\u017c\u017e", u"\u0100\u0139\u0141\u0143\u017b\u017d"},
      {u"\u03b1\u03c2\u03c9", u"\u0391\u03a3\u03a9"},
      {u"\u0430\u044f\u0451", u"\u0410\u042f\u0401"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg::FoldName(c.lower), c.upper);
    // Folding a folded name changes nothing, so either spelling yields the same result.
    EXPECT_EQ(reg::FoldName(c.upper), c.upper);
  }
  // Characters without a case pair stay as they are.
  for (std::u16string same : {u"\u00df", u"\u00f7", u"\u0131", u"\u0138", u"1-_"}) {
    // U+00DF has only the two-letter capital "SS", and U+0131 must not fold to a plain "I", which
    // would merge different names.
    EXPECT_EQ(reg::FoldName(same), same);
  }
}

}  // namespace
