/*
 * Tests the lookup of language drivers by name and the orders that belong to them. Comparators are
 * checked in two ways: against the fixture's independently made orders, and for the properties of
 * a total order on random values; short fixed cases pin single rules beside them. Orders compare
 * stored bytes, not UTF-8, so text literals with accented letters first pass through the code page
 * of the order under test. The random generators have constant seeds, so a failure comes back on
 * the next run with the same standard library.
 */
#include "platform/paradox/text/SortOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/paradox/text/CodePage.h"
#include "tests/paradox/SortOrderFixture.h"

namespace px {
namespace {

// These must be both binary() and known(). The fixture holds weighted orders only, so
// EveryOrderIsTotal adds these names to its own list.
const char* const kByteOrders[] = {"ascii", "DBWINUS0", ""};
// Drivers we know by name and byte but have no weight tables for.
const char* const kUnknownOrders[] = {"DBWINWE0", "intl850", "china",   "BLROM800",
                                      "nordan",   "SPANISH", "SOMEDRV0"};

// Compare is judged by its sign alone, so results are reduced to -1, 0 or 1 before they are
// matched: -7 gives 0 - 1 = -1.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The stored bytes of UTF-8 text in the order's code page.
std::string Stored(const SortOrder& order, const std::string& utf8) {
  const CodePage& page = CodePage::ForNumberOrFallback(order.code_page());
  std::optional<std::string> bytes = page.FromUtf8(utf8);
  // A function that returns a value cannot use ASSERT_, so a character the code page lacks marks
  // the test as failed and the run goes on with an empty string.
  EXPECT_TRUE(bytes.has_value()) << utf8 << " in code page " << page.number();
  return bytes.value_or("");
}

TEST(LanguageDriverTest, FindsDriversByNameWithoutRegardToCase) {
  struct Case {
    const char* name;
    uint8_t sort_byte;
    int code_page;
  };
  const Case cases[] = {
      {"ascii", 0x00, 437},     {"DBWINUS0", 0x4C, 1252}, {"dbwinus0", 0x4C, 1252},
      {"ANSII850", 0x11, 1252}, {"AnsiIntl", 0x62, 1252}, {"DBWINWE0", 0x40, 1252},
      {"INTL", 0xB7, 437},      {"intl850", 0x54, 850},   {"nordan", 0x82, 865},
      {"nordan40", 0xE6, 865},  {"swedfin", 0xF0, 437},   {"cyrr", 0xC0, 866},
  };
  for (const Case& c : cases) {
    const LanguageDriver* driver = FindLanguageDriver(c.name);
    ASSERT_NE(driver, nullptr) << c.name;
    EXPECT_EQ(driver->sort_byte, c.sort_byte) << c.name;
    EXPECT_EQ(driver->code_page, c.code_page) << c.name;
  }
  // Near misses: a part of a longer name (nordan4), one character too many (intl8500) and a
  // leading blank must not match, so the whole name counts and nothing is trimmed.
  for (const char* name : {"", "ANSI", "intl8500", "nordan4", " ascii", "xyz"}) {
    EXPECT_EQ(FindLanguageDriver(name), nullptr) << '"' << name << '"';
  }
}

TEST(SortOrderTest, EachDriverHasItsKindOfOrder) {
  for (const char* name : kByteOrders) {
    EXPECT_TRUE(SortOrder::ForName(name).binary()) << name;
    EXPECT_TRUE(SortOrder::ForName(name).known()) << name;
  }
  // Addresses are compared: the lookup must hand out the shared Binary() object itself, not merely
  // an order that behaves like it.
  EXPECT_EQ(&SortOrder::ForName(""), &SortOrder::Binary());
  // Every driver of the weight tables but ascii.
  ASSERT_EQ(sortfixture::Expected().size(), 26u);
  // Expected() is empty when its file cannot be read. The size check above stops the test then;
  // without it this loop would pass having compared nothing.
  for (const auto& [name, expected] : sortfixture::Expected()) {
    const SortOrder& order = SortOrder::ForName(name);
    EXPECT_TRUE(order.known() && !order.binary()) << name;
    // A fixture name need not have a LanguageDriver. Where there is one, the two lookups must
    // agree on code page and spelling.
    if (const LanguageDriver* driver = FindLanguageDriver(name)) {
      EXPECT_EQ(order.code_page(), driver->code_page) << name;
      EXPECT_EQ(order.name(), driver->name) << name;
    }
  }
  // Knowing a driver is not knowing its order: FindLanguageDriver finds DBWINWE0 and intl850, yet
  // the order returned for them must say known() is false.
  for (const char* name : kUnknownOrders) EXPECT_FALSE(SortOrder::ForName(name).known()) << name;
  EXPECT_EQ(SortOrder::ForName("ansiintl").name(), "ANSIINTL");
  EXPECT_EQ(SortOrder::ForName("AnHun").name(), "anhun");
}

// Inserting in random order, each value at the place a binary search finds,
// must give the independent implementation's order, and every pair must
// compare as their places say.
void ExpectOrder(const SortOrder& order, const sortfixture::Keys& expected, std::mt19937* rng) {
  std::vector<std::string> shuffled;
  // One value stands for each group. The others compare equal to it and would trip the check for
  // values already present.
  for (const auto& equal : expected) shuffled.push_back(equal.front());
  std::shuffle(shuffled.begin(), shuffled.end(), *rng);
  std::vector<std::string> table;
  for (const std::string& value : shuffled) {
    // lower_bound gives the first entry not less than the value, so an equal entry, if there were
    // one, would be exactly the one at this position. That is why a single Compare is enough to
    // detect it.
    auto at = std::lower_bound(
        table.begin(), table.end(), value,
        [&](const std::string& a, const std::string& b) { return order.Less(a, b); });
    EXPECT_TRUE(at == table.end() || order.Compare(*at, value) != 0)
        << testing::PrintToString(value) << " found before it was inserted";
    table.insert(at, value);
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(testing::PrintToString(table[i]), testing::PrintToString(expected[i].front()))
        << "at " << i;
  }
  int failures = 0;
  for (size_t i = 0; i < expected.size() && failures < 5; ++i) {
    // Both (i, j) and (j, i) are visited, and i == j demands that each value of a group compares 0
    // with its first. Places 2 and 5 expect Sign(2 - 5) = -1. The limit of five is tested between
    // groups, so a large group can report a few more.
    for (size_t j = 0; j < expected.size() && failures < 5; ++j) {
      for (const std::string& a : expected[i]) {
        const std::string& b = expected[j].front();
        if (Sign(order.Compare(a, b)) != Sign(static_cast<int>(i) - static_cast<int>(j))) {
          ++failures;
          ADD_FAILURE() << testing::PrintToString(a) << " vs " << testing::PrintToString(b) << ": "
                        << order.Compare(a, b) << ", expected places " << i << ", " << j;
        }
      }
    }
  }
}

TEST(SortOrderTest, AgreesWithTheIndependentImplementationForEveryDriver) {
  // One generator serves all drivers in turn, so adding or removing a fixture entry also changes
  // the shuffles of the drivers after it.
  std::mt19937 rng(18);
  for (const auto& [name, expected] : sortfixture::Expected()) {
    SCOPED_TRACE(name);
    const SortOrder& order = SortOrder::ForName(name);
    ExpectOrder(order, expected.names, &rng);
    ExpectOrder(order, expected.random, &rng);
  }
}

// The pairs that told the real orders from the ones we had designed; each
// list is ascending.
TEST(SortOrderTest, OrdersTheTellingPairs) {
  struct Case {
    const char* driver;
    std::vector<std::string> ascending;
  };
  // In the ascii row the plain bytes decide: 'A' is 0x41, 'Z' 0x5A and 'a' 0x61.
  const Case cases[] = {
      {"ANSIINTL", {"Müller", "Muller"}}, {"ANSIINTL", {"Strasse", "Straße", "STRASSE"}},
      {"ANSIINTL", {"á", "A"}},           {"ANSIINTL", {"9", "@"}},
      {"ANSIINTL", {"Zorn", "Åse"}},      {"ANSIINTL", {"abc", "ABC"}},
      {"nordan40", {"ABC", "abc"}},       {"swedfin", {"Æble", "Åse"}},
      {"ascii", {"ABC", "Zorn", "abc"}},
  };
  for (const Case& c : cases) {
    const SortOrder& order = SortOrder::ForName(c.driver);
    // Only neighbours are compared; a list of three gives two comparisons.
    for (size_t i = 1; i < c.ascending.size(); ++i) {
      EXPECT_LT(order.Compare(Stored(order, c.ascending[i - 1]), Stored(order, c.ascending[i])), 0)
          << c.driver << ": " << c.ascending[i - 1] << " < " << c.ascending[i];
    }
  }
}

TEST(SortOrderTest, TrailingBlanksCountOnlyInByteOrder) {
  EXPECT_EQ(SortOrder::ForName("ANSIINTL").Compare("abc  ", "abc"), 0);
  EXPECT_GT(SortOrder::ForName("ANSIINTL").Compare("abc ", "ab"), 0);
  EXPECT_LT(SortOrder::ForName("ascii").Compare("abc", "abc "), 0);
}

TEST(SortOrderTest, PaddingAfterTheFirstNulIsNotPartOfTheValue) {
  for (const char* name : {"ascii", "ANSIINTL", "nordan40", "BLLT1DE0"}) {
    const SortOrder& order = SortOrder::ForName(name);
    // The explicit length is needed: built from the bare literal, the string would end at its
    // first NUL and the padding would never reach Compare.
    EXPECT_EQ(order.Compare(std::string("abc\0\0\0", 6), "abc"), 0) << name;
    EXPECT_EQ(order.Compare(std::string("abc\0x", 5), std::string("abc\0y", 5)), 0) << name;
    EXPECT_LT(order.Compare(std::string("abc\0\0", 5), std::string("abcd\0", 5)), 0) << name;
    EXPECT_LT(order.Compare(std::string("\0\0", 2), "a"), 0) << name;
  }
}

// Random values over an alphabet that is dense in the characters the orders
// treat specially, so that ties at each level occur often.
std::vector<std::string> RandomValues(const SortOrder& order, std::mt19937* rng, size_t count) {
  const CodePage& page = CodePage::ForNumberOrFallback(order.code_page());
  std::vector<std::string> hot;
  for (const char* ch : {"a", "A", "ä", "Ä", "á", "à", "å", "Å", "æ", "Æ", "ø", "Ø", "ß",   "s",
                         "S", "e", "é", "z", "Z", "ö", "Ö", "ü", "0", "1", " ", "-", "\x01"}) {
    // Characters the code page cannot hold are left out, so the alphabet differs between orders.
    if (std::optional<std::string> b = page.FromUtf8(ch)) hot.push_back(*b);
  }
  std::uniform_int_distribution<int> length(0, 6);
  // Zero is excluded, because a NUL inside a value would cut it short; NULs come in only as the
  // padding below.
  std::uniform_int_distribution<int> any_byte(1, 255);
  std::uniform_int_distribution<size_t> pick(0, hot.size() - 1);
  std::bernoulli_distribution use_hot(0.8);
  std::bernoulli_distribution padded(0.2);
  std::vector<std::string> values;
  for (size_t i = 0; i < count; ++i) {
    std::string value;
    for (int n = length(*rng); n > 0; --n) {
      if (use_hot(*rng)) {
        value += hot[pick(*rng)];
      } else {
        value.push_back(static_cast<char>(any_byte(*rng)));
      }
    }
    // Padding must not matter: "a" and "a" followed by three NULs have to compare equal.
    if (padded(*rng)) value.append(3, '\0');
    values.push_back(value);
  }
  return values;
}

// The value a stored key stands for: up to its first NUL, and in a weighted
// order without trailing blanks.
std::string Value(const SortOrder& order, const std::string& stored) {
  std::string value = stored.substr(0, stored.find('\0'));
  // For "a  " the last non-blank is at 0, so erasing starts at 1. If there is none, npos + 1 wraps
  // to 0 and the whole value goes.
  if (!order.binary()) value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// The comparator must be a total order on values: antisymmetric, equal only
// for the same value, and transitive. Sorting by insertion (safe under any
// comparator) and checking every pair afterwards catches any cycle among the
// samples, since some edge of a cycle must point backwards in any sequence.
TEST(SortOrderTest, EveryOrderIsTotal) {
  std::vector<std::string> names(std::begin(kByteOrders), std::end(kByteOrders));
  for (const auto& [name, expected] : sortfixture::Expected()) names.push_back(name);
  std::mt19937 rng(20240611);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const SortOrder& order = SortOrder::ForName(name);
    std::vector<std::string> values = RandomValues(order, &rng, 150);

    for (size_t i = 1; i < values.size(); ++i) {
      // The value moves down past greater neighbours and stops at the first that is not greater,
      // so equal values keep their sequence.
      for (size_t j = i; j > 0 && order.Compare(values[j - 1], values[j]) > 0; --j) {
        std::swap(values[j - 1], values[j]);
      }
    }
    int failures = 0;
    for (size_t i = 0; i < values.size() && failures < 5; ++i) {
      // Starting at i also compares each value with itself, which must give 0.
      for (size_t j = i; j < values.size() && failures < 5; ++j) {
        const int forward = order.Compare(values[i], values[j]);
        const int backward = order.Compare(values[j], values[i]);
        const bool same = Value(order, values[i]) == Value(order, values[j]);
        // After the sort an earlier value may not be greater than a later one, swapping the
        // arguments must flip the sign, and 0 must mean the same value. Results of -3 and 8 pass
        // for two different values, since only signs count.
        if (forward > 0 || Sign(forward) != -Sign(backward) || (forward == 0) != same) {
          ++failures;
          ADD_FAILURE() << testing::PrintToString(values[i]) << " vs "
                        << testing::PrintToString(values[j]) << ": " << forward << ", " << backward;
        }
      }
    }
  }
}

}  // namespace
}  // namespace px
