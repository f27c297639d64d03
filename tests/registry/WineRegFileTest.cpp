/*
 * Checks how Wine's registry text is parsed and extended, in memory and without touching a file.
 * ParseOrDie turns a text into a WineRegFile, which the tests then ask for keys and values. Tests
 * that add a key parse the resulting text again, so the writer is checked by the parser as well as
 * by literal comparison. Damaged and cut-off texts go to Parse directly, because there the status
 * is what counts.
 */
#include "platform/registry/WineRegFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/registry/SampleUserReg.h"

namespace {

using px::StatusCode;
using reg::WineRegFile;

// A fixed time lets the added section be compared literally, including its two forms of the time.
constexpr std::chrono::system_clock::time_point kModified{std::chrono::seconds(1700000000)};

// A refused text fails the test but does not end it: the caller goes on with the file as Parse
// left it.
WineRegFile ParseOrDie(const std::string& text) {
  WineRegFile file;
  const px::Status result = WineRegFile::Parse(text, "user.reg", &file);
  EXPECT_TRUE(result.ok()) << result.message();
  return file;
}

// The trace names key and value in each failure. The null check ends this helper at the first
// missing value, since the lines after it read through the pointer.
void ExpectSampleValues(const WineRegFile& file) {
  for (const regtest::SampleValue& expected : regtest::SampleValues()) {
    SCOPED_TRACE(std::string(expected.key) + " / " + expected.name);
    const reg::WineRegValue* value = file.FindValue(expected.key, expected.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, expected.type);
    EXPECT_EQ(value->data, expected.data);
  }
}

TEST(WineRegFileTest, ReadsEveryValueTypeAndEscapeWithoutRegardToCase) {
  ExpectSampleValues(ParseOrDie(std::string(regtest::kSampleUserReg)));
}

TEST(WineRegFileTest, KnowsKeysTheirParentsAndNothingElse) {
  const WineRegFile file = ParseOrDie(std::string(regtest::kSampleUserReg));
  // Whole path components are compared, without regard to case: "software\\WINE" is found but
  // "Softwar" is not. "Wine" alone is missing too, because a path starts at the root.
  for (const char* key : {"", "Software", "software\\WINE", "Software\\Wine\\Fonts\\Replacements",
                          "Control Panel", "Software\\Tandrel-Software\\Alt[1]"}) {
    EXPECT_TRUE(file.HasKey(key)) << key;
  }
  for (const char* key : {"Softwar", "Software\\Win", "Software\\Wine\\Fonts\\Replacements\\X",
                          "Software\\Tandrel-Software\\PELORA", "Wine"}) {
    EXPECT_FALSE(file.HasKey(key)) << key;
  }
  // A value belongs to its own key only.
  EXPECT_EQ(file.FindValue("Software\\Wine\\Fonts", "Pfad"), nullptr);
  EXPECT_EQ(file.FindValue("Software\\Wine\\Fonts\\Replacements", "Pfa"), nullptr);
  EXPECT_EQ(file.FindValue("Software\\Wine\\Fonts\\Replacements", ""), nullptr);
}

TEST(WineRegFileTest, AddingAKeyAppendsASectionAndKeepsEveryByte) {
  const std::string original(regtest::kSampleUserReg);
  WineRegFile file = ParseOrDie(original);
  file.AddKey("Software\\Tandrel-Software\\PELORA", kModified);
  EXPECT_TRUE(file.HasKey("software\\tandrel-software\\pelora"));

  const std::string& text = file.text();
  // The old text must be a prefix of the new one. This also has to hold before substr below can
  // cut off the added part.
  ASSERT_EQ(text.compare(0, original.size(), original), 0) << text;
  // 1700000000 s after 1970 is 0x1da1747c66d0000 ticks of 100 ns after 1601.
  EXPECT_EQ(text.substr(original.size()),
            "\n[Software\\\\Tandrel-Software\\\\PELORA] 1700000000\n#time=1da1747c66d0000\n");

  const WineRegFile reread = ParseOrDie(text);
  EXPECT_TRUE(reread.HasKey("Software\\Tandrel-Software\\PELORA"));
  EXPECT_EQ(reread.FindValue("Software\\Tandrel-Software\\PELORA", "ProfileDir"), nullptr);
  ExpectSampleValues(reread);
}

TEST(WineRegFileTest, AddedKeyFollowsTheFilesLineEnds) {
  struct Case {
    std::string text;
    std::string appended_start;
  };
  // The first text lacks its last line end, so AddKey completes that line before it writes the
  // blank one. The third already has the carriage return and needs just the line feed, then a
  // blank line ending in "\r\n" like the rest of the file.
  const Case cases[] = {
      {"WINE REGISTRY Version 2\n[A] 1\n\"x\"=\"1\"", "\"x\"=\"1\"\n\n[B] "},
      {"WINE REGISTRY Version 2\r\n[A] 1\r\n\"x\"=\"1\"\r\n", "\"x\"=\"1\"\r\n\r\n[B] "},
      // Cut after the carriage return of its last line end (found by fuzzing).
      {"WINE REGISTRY Version 2\r\n[A] 1\r\n\"x\"=\"1\"\r", "\"x\"=\"1\"\r\n\r\n[B] "},
  };
  for (const Case& c : cases) {
    WineRegFile file = ParseOrDie(c.text);
    file.AddKey("B", kModified);
    EXPECT_NE(file.text().find(c.appended_start), std::string::npos) << file.text();
    const WineRegFile reread = ParseOrDie(file.text());
    EXPECT_TRUE(reread.HasKey("B"));
    // The last value stood right at the join, so it is the one that a wrong line end would damage.
    ASSERT_NE(reread.FindValue("A", "x"), nullptr);
  }
}

TEST(WineRegFileTest, KeyNamesAreEscapedAsWineWritesThem) {
  struct Case {
    std::u16string path;
    std::string encoded;
  };
  // An escape takes as few digits as it can, unless the next character is a hex digit. U+0001
  // before 'z' becomes \1, but before '7' it is padded to \0017, because \17 would read back as
  // one character. The source splits "a\x01" from "7" for the same reason: the compiler would take
  // the 7 into its own escape.
  const Case cases[] = {
      {u"Software\\Wine", "Software\\\\Wine"},
      {u"Alt[1]", "Alt\\[1\\]"},
      {u"\u00c4rger", "\\xc4rger"},
      {u"\u00c4b", "\\x00c4b"},  // 'b' is a hex digit and would join a short escape
      {u"Tab\tEnd", "Tab\\tEnd"},
      {u"a\x01z", "a\\1z"},
      {u"a\x01"
       u"7",
       "a\\0017"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WineRegFile::EncodeKeyPath(c.path), c.encoded);
  }
  // Whatever the writer escapes, the parser reads back as the same key.
  WineRegFile file = ParseOrDie(WineRegFile::NewFileText(""));
  // Puts the awkward cases into one path: an umlaut, brackets, a euro sign followed by a digit,
  // and a tab.
  const std::string awkward =
      "Software\\\xC3\x84rger [b]\\\xE2\x82\xAC"
      "1\\Tab\tEnd";
  file.AddKey(awkward, kModified);
  EXPECT_TRUE(ParseOrDie(file.text()).HasKey(awkward)) << file.text();
}

struct DamagedCase {
  const char* label;
  const char* text;
  int line;  // 0: the file is not a registry file at all
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.label;
}

class DamagedFileTest : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFileTest, IsRefusedNamingFileAndLine) {
  const DamagedCase& c = GetParam();
  WineRegFile file;
  const px::Status result = WineRegFile::Parse(c.text, "/pfx/user.reg", &file);
  ASSERT_EQ(result.code(), px::StatusCode::kCorrupt);
  EXPECT_NE(result.message().find("'/pfx/user.reg'"), std::string::npos) << result.message();
  // Without a valid header no line is to blame, so just the file's name is required.
  if (c.line > 0) {
    EXPECT_NE(result.message().find("Zeile " + std::to_string(c.line) + ":"), std::string::npos)
        << result.message();
  }
}

const DamagedCase kDamagedCases[] = {
    {"Empty", "", 0},
    {"OtherVersion", "WINE REGISTRY Version 1\n", 0},
    {"NotRegistry", "REGEDIT4\n[A]\n", 0},
    {"UnclosedKey", "WINE REGISTRY Version 2\n\n[Software\\\\A 1\n", 3},
    {"EscapedBracketOnly", "WINE REGISTRY Version 2\n[A\\]\n", 2},
    {"ValueWithoutKey", "WINE REGISTRY Version 2\n\"a\"=\"b\"\n", 2},
    {"UnclosedName", "WINE REGISTRY Version 2\n[A]\n\"a=\"b\n", 3},
    {"NoEquals", "WINE REGISTRY Version 2\n[A]\n\"a\" \"b\"\n", 3},
    {"UnclosedString", "WINE REGISTRY Version 2\n[A]\n\"a\"=\"b\n", 3},
    {"BackslashAtEnd", "WINE REGISTRY Version 2\n[A]\n\"a\"=\"b\\\n\"\n", 3},
    {"DwordTooLong", "WINE REGISTRY Version 2\n[A]\n\"a\"=dword:123456789\n", 3},
    {"DwordEmpty", "WINE REGISTRY Version 2\n[A]\n\"a\"=dword:\n", 3},
    {"DwordJunk", "WINE REGISTRY Version 2\n[A]\n\"a\"=dword:12x\n", 3},
    {"BadHex", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex:01,0g\n", 3},
    {"HexTooWide", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex:012\n", 3},
    {"ContinuationAtEnd", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex:01,\\\n", 3},
    {"JunkAfterContinuation", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex:01,\\ x\n  02\n", 3},
    {"BadContinuation", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex:01,\\\n  zz\n", 4},
    {"BadType", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex(q):01\n", 3},
    {"UnclosedType", "WINE REGISTRY Version 2\n[A]\n\"a\"=hex(2:01\n", 3},
    {"UnknownData", "WINE REGISTRY Version 2\n[A]\n\"a\"=qword:1\n", 3},
    {"StrOfOtherType", "WINE REGISTRY Version 2\n[A]\n\"a\"=str(4):\"x\"\n", 3},
    {"StrayLine", "WINE REGISTRY Version 2\n[A]\nwhat is this\n", 3},
};

// The labels become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest, testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WineRegFileTest, EveryTruncationIsReadOrRefusedCleanly) {
  // A file cut short by a crash or a full disk: every cut is either still a
  // complete file or refused, never a crash or a read past the end.
  const std::string sample(regtest::kSampleUserReg);
  int refused = 0;
  // The bound is inclusive, so the last round parses the complete sample.
  for (size_t length = 0; length <= sample.size(); ++length) {
    WineRegFile file;
    const px::Status result = WineRegFile::Parse(sample.substr(0, length), "user.reg", &file);
    ASSERT_TRUE(result.ok() || result.code() == px::StatusCode::kCorrupt) << length;
    refused += !result.ok();
  }
  // A parser that accepted every cut would pass the loop, so at least one has to be refused.
  EXPECT_GT(refused, 0);
}

}  // namespace
