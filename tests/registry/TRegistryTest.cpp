/*
 * Tests TRegistry's reading, path and handle rules on top of ScriptedBackend instead of a real
 * registry. A test sets up the back end, moves it into the TRegistry and goes on steering it
 * through a raw pointer, which is valid only as long as that TRegistry lives. What must be looked
 * at after the destructor, such as the list of closed handles, therefore belongs to the test.
 */
#include "platform/registry/TRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/registry/ScriptedBackend.h"

namespace {

using regtest::ScriptedBackend;

// One value as stored, the query failures to inject and the outcome. Either text is set, and
// reading must return it without an exception, or error holds the exact message of the exception.
struct ReadCase {
  const char* label;
  std::optional<ScriptedBackend::Value> value;  // none: the value is missing
  bool fail_size_query;
  bool fail_data_query;
  std::optional<std::string> text;  // none: ReadString throws `error`
  const char* error;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.label;
}

class ReadStringTest : public testing::TestWithParam<ReadCase> {};

// Reading asks for the size first and fetches the bytes second. A failed size query reads as empty
// text, whereas a failed fetch throws.
TEST_P(ReadStringTest, FollowsTheTwoQueriesOfWindows) {
  const ReadCase& c = GetParam();
  auto backend = std::make_unique<ScriptedBackend>();
  // Taken before the move, which leaves the unique_ptr null.
  ScriptedBackend* script = backend.get();
  if (c.value) script->values["Wert"] = *c.value;
  script->fail_size_query = c.fail_size_query;
  script->fail_data_query = c.fail_data_query;
  TRegistry registry(HKEY_CURRENT_USER, std::move(backend));
  ASSERT_TRUE(registry.OpenKey("Software", false));

  if (c.text) {
    EXPECT_EQ(registry.ReadString("Wert"), *c.text);
  } else {
    try {
      registry.ReadString("Wert");
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // Nothing is fetched when the size query says there is nothing to fetch.
  if (!c.value || c.fail_size_query || c.value->data.empty()) {
    // Data queries are counted even when they fail, so zero proves that the second query was not
    // sent.
    EXPECT_EQ(script->data_queries, 0);
  }
}

using V = ScriptedBackend::Value;
// Data with a NUL inside is given with its length, because a std::string made from a plain literal
// would stop at the first NUL. "EmptyDword" reads as empty text although its type is not text: the
// size is looked at before the type. The "Utf8" literals are split since "\x9F" would otherwise
// take the "e" as another hex digit.
const ReadCase kReadCases[] = {
    {"Missing", std::nullopt, false, false, "", nullptr},
    {"SizeQueryFails", V{reg::kRegSz, std::string("abc\0", 4)}, true, false, "", nullptr},
    {"EmptyData", V{reg::kRegSz, ""}, false, false, "", nullptr},
    {"EmptyDword", V{reg::kRegDword, ""}, false, false, "", nullptr},
    {"OnlyTerminator", V{reg::kRegSz, std::string(1, '\0')}, false, false, "", nullptr},
    {"Sz", V{reg::kRegSz, std::string("C:\\Profile\0", 11)}, false, false, "C:\\Profile", nullptr},
    {"CutAtFirstNul", V{reg::kRegSz, std::string("ab\0cd\0", 6)}, false, false, "ab", nullptr},
    {"Unterminated", V{reg::kRegSz, "abc"}, false, false, "abc", nullptr},
    {"ExpandSzUsedLiterally", V{reg::kRegExpandSz, std::string("%USERPROFILE%\\x\0", 16)}, false,
     false, "%USERPROFILE%\\x", nullptr},
    {"Utf8",
     V{reg::kRegSz, std::string("Gr\xC3\xB6\xC3\x9F"
                                "e\0",
                                8)},
     false, false,
     "Gr\xC3\xB6\xC3\x9F"
     "e",
     nullptr},
    {"Dword", V{reg::kRegDword, std::string("\x0a\0\0\0", 4)}, false, false, std::nullopt,
     "Ungültiger Datentyp für 'Wert'"},
    {"Binary", V{reg::kRegBinary, "x"}, false, false, std::nullopt,
     "Ungültiger Datentyp für 'Wert'"},
    {"MultiSz", V{reg::kRegMultiSz, std::string("a\0\0", 3)}, false, false, std::nullopt,
     "Ungültiger Datentyp für 'Wert'"},
    // The fetch fails before the type is looked at.
    {"DataQueryFails", V{reg::kRegDword, std::string("\x0a\0\0\0", 4)}, false, true, std::nullopt,
     "Konnte Daten für 'Wert' nicht holen"},
};

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, ReadStringTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The value exists in the back end, so an empty result comes from the missing key and not from a
// missing value.
TEST(TRegistryTest, ReadsNothingWithoutAnOpenKey) {
  auto backend = std::make_unique<ScriptedBackend>();
  backend->values["Wert"] = {reg::kRegSz, std::string("x\0", 2)};
  TRegistry registry(HKEY_CURRENT_USER, std::move(backend));
  EXPECT_EQ(registry.ReadString("Wert"), "");
}

TEST(TRegistryTest, ComposesPathsAndClosesEveryKeyItOpened) {
  // Declared outside the block because the registry's destructor still appends to it.
  std::vector<reg::KeyHandle> closed;
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend* script = backend.get();
  script->closed = &closed;
  {
    TRegistry registry(HKEY_CURRENT_USER, std::move(backend));
    // The back end numbers successful opens from 1: "Software" is 1, "Software\Tandrel" 2,
    // "Other\Key" 3 and "Again" 4. The refused "Nope" takes no number, which is why the final list
    // has no gap.
    ASSERT_TRUE(registry.OpenKey("Software", true));
    ASSERT_TRUE(registry.OpenKey("Tandrel", true));  // relative to the current key
    EXPECT_EQ(registry.CurrentPath(), "Software\\Tandrel");
    EXPECT_EQ(closed, std::vector<reg::KeyHandle>{1});     // the first key, when the second opened
    ASSERT_TRUE(registry.OpenKey("\\Other\\Key", false));  // from the root
    EXPECT_EQ(script->opened_paths,
              (std::vector<std::string>{"Software", "Software\\Tandrel", "Other\\Key"}));

    script->fail_open = true;
    EXPECT_FALSE(registry.OpenKey("Nope", true));
    EXPECT_EQ(registry.LastError(), "gesperrt");
    // A failed open leaves the current key as it was.
    EXPECT_TRUE(registry.HasCurrentKey());
    EXPECT_EQ(registry.CurrentPath(), "Other\\Key");

    // Closes handle 3 and forgets the current path, so the next relative name starts at the root
    // again.
    registry.CloseKey();
    EXPECT_FALSE(registry.HasCurrentKey());
    script->fail_open = false;
    ASSERT_TRUE(registry.OpenKey("Again", false));
    EXPECT_EQ(script->opened_paths.back(), "Again");  // relative to the root once closed
  }
  // The destructor closed the last one.
  EXPECT_EQ(closed, (std::vector<reg::KeyHandle>{1, 2, 3, 4}));
}

}  // namespace
