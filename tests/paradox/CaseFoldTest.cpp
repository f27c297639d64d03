#include "platform/paradox/text/CaseFold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/paradox/text/CodePage.h"

namespace px {
namespace {

TEST(CaseFoldTest, FoldsLettersOfEveryScriptWeStore) {
  struct Case {
    std::string in;
    std::string folded;
  };
  const Case cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"ÄÖÜ äöü", "äöü äöü"},
      {"Straße", "straße"},  // simple folding: ß stays one letter
      {"ẞ", "ß"},
      {"ŁÓDŹ ŚWIĘTOKRZYSKIE", "łódź świętokrzyskie"},
      {"ŘEŠENÍ Ů", "řešení ů"},
      {"ЖЁЛТЫЙ ЩИТ", "жёлтый щит"},
      {"ΣΟΦΊΑ ς", "σοφία σ"},  // final sigma folds to σ
      {"µ ſ", "μ s"},          // micro sign and long s fold to their letters
      {"Ÿ ǅ", "ÿ ǆ"},
      {"İ", "İ"},  // no simple folding exists
      {"", ""},
      {"\xFF"
       "A\xC3",
       "\xFF"
       "a\xC3"},  // bytes that are not UTF-8 pass through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldCase(c.in), c.folded) << c.in;
    EXPECT_EQ(FoldCase(c.folded), c.folded) << "folding twice changes " << c.folded;
  }
}

TEST(CaseFoldTest, EqualsIgnoreCase) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"ABC", "abc", true},
      {"ABCD", "ABC", false},
      {"ABC", "ABCD", false},
      {"Äpfel", "äPFEL", true},
      {"Apfel", "Äpfel", false},
      {"Łódź", "ŁÓDŹ", true},
      {"Москва", "МОСКВА", true},
      {"straße", "STRASSE", false},
      {"", "", true},
      {"", "a", false},
      {"a\xFF", "A\xFF", true},
      {"\xE4", "ä", false},  // an invalid byte never matches the character of its value
      {"\xC3", "\xC3\x84", false},
      {"\xE2\x84\xAA"
       "elvin",
       "kELVIN", true},  // the Kelvin sign folds to an ASCII letter
      {"Etikett 0000999", "etikett 0001000", false},
      // Eight ASCII bytes are compared at once: every letter, the letters'
      // neighbours, a difference in the second eight, a character of the
      // upper half after eight ASCII bytes and among them.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", true},
      {"@@@@[[[[", "````{{{{", false},
      {"Etikett 00009990", "etikett 00009991", false},
      {"ETIKETT Äpfel", "etikett äPFEL", true},
      {"ÄTIKETT 0000001", "äTIKETT 0000001", true},
      {"ETIKETT ÄPFEL", "etikett äpfex", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(CaseFoldTest, StartsWithIgnoreCase) {
  struct Case {
    std::string text;
    std::string prefix;
    bool starts;
  };
  const Case cases[] = {
      {"Etikett 12", "ETIKETT", true},
      {"Etikett 12", "etikett 12", true},
      {"Etikett", "etikett 12", false},
      {"ETIKETT 0000001 X", "etikett 0000001", true},
      {"ETIKETT 0000001", "etikett 00000012", false},
      {"Äpfel", "äp", true},
      {"Apfel", "äp", false},
      {"Москва", "мос", true},
      {"abc", "", true},
      {"", "", true},
      {"", "a", false},
      {"a\xFF", "A\xFF", true},
      {"\xE4x", "ä", false},  // an invalid byte never matches the character of its value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithIgnoreCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
  }
}

// Names matched as bytes: only ASCII letters fold, so nothing of another
// coding can make two names one, and the neighbours of the letters ('@',
// '[', '`', '{') stay apart.
TEST(CaseFoldTest, AsciiOnlyComparison) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"LABELS.DB", "labels.db", true},
      {"Labels.Px", "lABELS.pX", true},
      {"labels.db", "labels.db ", false},
      {"", "", true},
      {"[@", "{`", false},
      {"\xC4", "\xE4", false},       // Ä and ä of a Latin-1 listing
      {"Ä.db", "ä.db", false},       // nor in UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsAsciiIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsAsciiIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  struct Suffix {
    std::string text;
    std::string suffix;
    bool ends;
  };
  const Suffix suffixes[] = {
      {"LABELS.DB", ".db", true}, {"labels.db", ".DB", true}, {"labels.dbx", ".db", false},
      {"db", ".db", false},       {".db", ".db", true},       {"x.db", "", true},
  };
  for (const Suffix& c : suffixes) {
    EXPECT_EQ(EndsWithAsciiIgnoreCase(c.text, c.suffix), c.ends) << c.text << " / " << c.suffix;
  }
  EXPECT_EQ(AsciiLowerCase("Labels.DB [@] Äpfel"), "labels.db [@] Äpfel");
  EXPECT_EQ(AsciiUpperCase("labels.db {`} äpfel"), "LABELS.DB {`} äPFEL");
}

// The code pages lay out their capitals and small letters in parallel rows;
// every capital must fold to the small letter of its row.
TEST(CaseFoldTest, CapitalsOfCodePagesFoldToTheirSmallLetters) {
  struct Rows {
    int code_page;
    int first;
    int last;
    int offset;
    std::vector<int> not_letters;
  };
  const Rows rows[] = {
      {1252, 0xC0, 0xDE, 0x20, {0xD7}}, {1250, 0xC0, 0xDE, 0x20, {0xD7}},
      {1250, 0x8A, 0x8F, 0x10, {0x8B}}, {1251, 0xC0, 0xDF, 0x20, {}},
      {866, 0x80, 0x8F, 0x20, {}},      {866, 0x90, 0x9F, 0x50, {}},
  };
  for (const Rows& r : rows) {
    const CodePage& page = *CodePage::ForNumber(r.code_page);
    for (int b = r.first; b <= r.last; ++b) {
      if (std::find(r.not_letters.begin(), r.not_letters.end(), b) != r.not_letters.end()) {
        continue;
      }
      const std::string upper = page.ToUtf8(std::string(1, static_cast<char>(b)));
      const std::string lower = page.ToUtf8(std::string(1, static_cast<char>(b + r.offset)));
      EXPECT_NE(upper, lower);
      EXPECT_EQ(FoldCase(upper), lower) << r.code_page << " byte " << b;
      EXPECT_TRUE(EqualsIgnoreCase(upper, lower)) << r.code_page << " byte " << b;
    }
  }
}

}  // namespace
}  // namespace px
