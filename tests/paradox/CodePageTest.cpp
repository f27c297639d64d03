#include "platform/paradox/text/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace px {
namespace {

// The code pages the engine must carry, the ones real tables use first.
const int kRequired[] = {437, 850, 852, 865, 866, 1250, 1251, 1252};
// Everything ForNumber knows, the required ones included.
const int kAll[] = {437, 737, 775, 850, 852,  855,  860,  861,
                    863, 865, 866, 869, 1250, 1251, 1252, 1254};

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(CodePageTest, KnowsTheCodePagesOfRealTablesAndNothingElse) {
  for (int number : kRequired) {
    const CodePage* page = CodePage::ForNumber(number);
    ASSERT_NE(page, nullptr) << number;
    EXPECT_EQ(page->number(), number);
    EXPECT_TRUE(page->supported());
    EXPECT_EQ(&CodePage::ForNumberOrFallback(number), page);
  }
  for (int number : {0, -1, 932, 936, 1253, 65001}) {
    EXPECT_EQ(CodePage::ForNumber(number), nullptr) << number;
    EXPECT_EQ(&CodePage::ForNumberOrFallback(number), &CodePage::Fallback()) << number;
  }
}

TEST(CodePageTest, FallbackKeepsEveryByteAsLatin1) {
  const CodePage& fallback = CodePage::Fallback();
  EXPECT_FALSE(fallback.supported());
  EXPECT_EQ(fallback.number(), 0);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(fallback.Decode(static_cast<uint8_t>(b)), static_cast<char32_t>(b));
    EXPECT_TRUE(fallback.IsDefined(static_cast<uint8_t>(b)));
  }
  EXPECT_EQ(fallback.ToUtf8("\xC4pfel\x80"), "Äpfel\u0080");
  EXPECT_EQ(fallback.FromUtf8("Äpfel"), "\xC4pfel");
  EXPECT_EQ(fallback.FromUtf8("€"), std::nullopt);
}

// Decoding and encoding back must give every byte again, the undefined ones
// included, so that a record read and written unchanged keeps its bytes.
TEST(CodePageTest, EveryByteSurvivesARoundTrip) {
  std::vector<const CodePage*> pages = {&CodePage::Fallback()};
  for (int number : kAll) {
    ASSERT_NE(CodePage::ForNumber(number), nullptr) << number;
    pages.push_back(CodePage::ForNumber(number));
  }
  const std::string all = AllBytes();
  for (const CodePage* page : pages) {
    SCOPED_TRACE(page->number());
    for (int b = 0; b < 256; ++b) {
      const char32_t ch = page->Decode(static_cast<uint8_t>(b));
      EXPECT_EQ(page->Encode(ch), std::optional<uint8_t>(static_cast<uint8_t>(b)))
          << "byte " << b << " U+" << std::hex << static_cast<uint32_t>(ch);
      if (b < 0x80) {
        EXPECT_EQ(ch, static_cast<char32_t>(b)) << "ASCII byte " << b;
      }
    }
    const std::string utf8 = page->ToUtf8(all);
    EXPECT_EQ(page->FromUtf8(utf8), all);
  }
}

TEST(CodePageTest, KnownCharacters) {
  struct Case {
    int code_page;
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {1252, "äöüßÄ€", "\xE4\xF6\xFC\xDF\xC4\x80"},
      {1252, "Größe 4226",
       "Gr\xF6\xDF"
       "e 4226"},
      {437, "─│┌äß", "\xC4\xB3\xDA\x84\xE1"},
      {850, "ı", "\xD5"},
      {852, "řŘŁł", "\xFD\xFC\x9D\x88"},
      {865, "øØ", "\x9B\x9D"},
      {866, "АаЁЖ", "\x80\xA0\xF0\x86"},
      {1250, "řŘŁł", "\xF8\xD8\xA3\xB3"},
      {1251, "АаЁЖ", "\xC0\xE0\xA8\xC6"},
      {1252, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    const CodePage& page = *CodePage::ForNumber(c.code_page);
    EXPECT_EQ(page.ToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(page.FromUtf8(c.utf8), c.bytes);
  }
}

TEST(CodePageTest, RefusesCharactersTheCodePageCannotHold) {
  struct Case {
    int code_page;
    std::string utf8;
  };
  const Case cases[] = {
      {437, "€"},  {437, "Preis 5 €"},  // refused whole, not cut off or replaced
      {1252, "Ж"}, {1252, "ř"},        {1251, "ß"}, {866, "é"},      {852, "€"},
      {1250, "Ø"}, {1252, "中"},       {1252, "😀"}, {850, "\u0081"},  // a C1 control is held only
                                                                      // where it stands for an
                                                                      // undefined byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    SCOPED_TRACE(c.utf8);
    const CodePage& page = *CodePage::ForNumber(c.code_page);
    EXPECT_EQ(page.FromUtf8(c.utf8), std::nullopt);
  }
  const CodePage& cp437 = *CodePage::ForNumber(437);
  EXPECT_FALSE(cp437.CanEncode(U'€'));
  EXPECT_TRUE(cp437.CanEncode(U'ä'));
  EXPECT_FALSE(cp437.CanEncode(0x110000));
}

TEST(CodePageTest, RefusesInvalidUtf8) {
  const std::string cases[] = {
      "\xC3",              // cut off
      "abc\xC3",           // cut off at the end
      "\xC3(",             // continuation byte missing
      "\x80",              // lone continuation byte
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong '/'
      "\xED\xA0\x80",      // surrogate U+D800
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",              // never part of UTF-8
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(CodePage::Fallback().FromUtf8(text), std::nullopt) << testing::PrintToString(text);
    EXPECT_EQ(CodePage::ForNumber(1252)->FromUtf8(text), std::nullopt);
  }
}

// Bytes a code page leaves undefined are read as the C1 control of the same
// value, as Windows does, and written back as they were.
TEST(CodePageTest, UndefinedBytesMapToC1Controls) {
  const CodePage& cp1252 = *CodePage::ForNumber(1252);
  for (uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_FALSE(cp1252.IsDefined(b)) << int{b};
    EXPECT_EQ(cp1252.Decode(b), static_cast<char32_t>(b));
  }
  EXPECT_TRUE(cp1252.IsDefined(0x80));
  EXPECT_TRUE(cp1252.IsDefined('A'));
  EXPECT_EQ(cp1252.FromUtf8(cp1252.ToUtf8("a\x81z")), "a\x81z");

  const CodePage& cp1251 = *CodePage::ForNumber(1251);
  EXPECT_FALSE(cp1251.IsDefined(0x98));
  for (int b = 0; b < 256; ++b) {
    EXPECT_TRUE(CodePage::ForNumber(437)->IsDefined(static_cast<uint8_t>(b))) << b;
  }
}

}  // namespace
}  // namespace px
