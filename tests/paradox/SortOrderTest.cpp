#include "platform/paradox/SortOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/paradox/CodePage.h"

namespace px {
namespace {

const char* const kDictionaryDrivers[] = {"intl",     "intl850", "ANSIINTL", "ANSII850",
                                          "DBWINWE0", "nordan",  "nordan40", "swedfin"};
const char* const kBinaryDrivers[] = {"ascii", "DBWINUS0", "cyrr", "ancyrr", "anczech", "china"};

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The stored bytes of UTF-8 text in the order's code page.
std::string Stored(const SortOrder& order, const std::string& utf8) {
  const CodePage& page = CodePage::ForNumberOrFallback(order.code_page());
  std::optional<std::string> bytes = page.FromUtf8(utf8);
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
  for (const char* name : {"", "ANSI", "intl8500", "nordan4", " ascii", "xyz"}) {
    EXPECT_EQ(FindLanguageDriver(name), nullptr) << '"' << name << '"';
  }
}

TEST(SortOrderTest, ChoosesDictionaryOrBinaryByDriver) {
  for (const char* name : kDictionaryDrivers) {
    const SortOrder& order = SortOrder::ForName(name);
    EXPECT_FALSE(order.binary()) << name;
    EXPECT_EQ(&SortOrder::ForName(name), SortOrder::Find(name));
    EXPECT_EQ(order.code_page(), FindLanguageDriver(name)->code_page) << name;
  }
  for (const char* name : kBinaryDrivers) {
    EXPECT_TRUE(SortOrder::ForName(name).binary()) << name;
    EXPECT_NE(SortOrder::Find(name), nullptr) << name;
  }
  // Level-3 tables name no driver; a name we do not know is not a dictionary.
  for (const char* name : {"", "SOMEDRV0"}) {
    EXPECT_EQ(&SortOrder::ForName(name), &SortOrder::Binary()) << name;
    EXPECT_EQ(SortOrder::Find(name), nullptr) << name;
  }
  EXPECT_TRUE(SortOrder::Binary().binary());
  EXPECT_EQ(SortOrder::Binary().name(), "");
  EXPECT_EQ(SortOrder::ForName("ansiintl").name(), "ANSIINTL");
}

// Each chain must come out strictly ascending under each of its orders, every
// pair of it, not just neighbours.
struct Chain {
  std::vector<const char*> orders;
  std::vector<std::string> ascending;
};

const std::vector<const char*> kIntl = {"intl", "intl850", "ANSIINTL", "ANSII850", "DBWINWE0"};
const std::vector<const char*> kAnsiIntl = {"ANSIINTL", "ANSII850", "DBWINWE0"};
const std::vector<const char*> kNordan = {"nordan", "nordan40"};
const std::vector<const char*> kBinary = {"ascii", "DBWINUS0", ""};

const Chain kChains[] = {
    // Byte order: upper case before lower case, accented letters after z.
    {kBinary, {"", "\t", " ", "0", "A", "Herma 4226", "Herma 4227", "Z", "a", "apfel", "z"}},
    {{"DBWINUS0"}, {"Zweckform", "zweckform", "Äpfel"}},
    // Case and accents only break ties; the letters decide first.
    {kIntl, {"apfel", "Apfel", "äpfel", "Äpfel", "apfeln", "Apfelsaft", "Birne"}},
    {kIntl, {"zweckform", "Zweckform", "Zweckformat"}},
    {kIntl, {"eclair", "Eclair", "éclair", "Éclair", "eclairs"}},
    {kIntl, {"Herma 4226", "Herma 4227", "herma 4228", "Hermann"}},
    // ß is "ss" at the first level and comes after it at the second.
    {kIntl, {"Strasse", "Straße", "Strassen", "Strast"}},
    // Controls, then space and punctuation, then digits, then letters.
    {kIntl, {"\x01", " ", "!", "-", "0", "1", "9", "a", "A", "b"}},
    {kIntl, {"a b", "a-b", "a1", "ab"}},
    {kIntl, {"", "a", "aa", "b"}},
    // Code-page-specific letters of 850 and 1252 keep to the same design.
    {{"intl850", "ANSIINTL"}, {"Dano", "Danø", "Daño", "Dänö", "Danz", "Eos"}},
    {kAnsiIntl, {"Oeuvre", "Œuvre", "Ofen", "Sarg", "Šarg", "Sarh", "Zorn", "Žorn", "Zos"}},
    // Danish and Norwegian letters after z; ä and ö as variants of æ and ø.
    {kNordan, {"Zebra", "Ærø", "Ärø", "Øl", "Öl", "Ål", "Åm"}},
    {kNordan, {"Aalborg", "Alborg", "Zug", "Ålborg"}},
    // Swedish and Finnish: å ä ö after z; ü stays with u.
    {{"swedfin"}, {"Uber", "über", "Über", "Ubes", "Zebra", "Åsa", "Ängel", "Öl"}},
};

TEST(SortOrderTest, OrdersTheCasesOfEachChain) {
  for (const Chain& chain : kChains) {
    for (const char* name : chain.orders) {
      const SortOrder& order = SortOrder::ForName(name);
      std::vector<std::string> stored;
      for (const std::string& text : chain.ascending) stored.push_back(Stored(order, text));
      for (size_t i = 0; i < stored.size(); ++i) {
        for (size_t j = 0; j < stored.size(); ++j) {
          EXPECT_EQ(Sign(order.Compare(stored[i], stored[j])),
                    Sign(static_cast<int>(i) - static_cast<int>(j)))
              << "order '" << name << "': \"" << chain.ascending[i] << "\" vs \""
              << chain.ascending[j] << '"';
        }
      }
    }
  }
}

TEST(SortOrderTest, PaddingAfterTheFirstNulIsNotPartOfTheValue) {
  for (const char* name : {"ascii", "ANSIINTL", "nordan"}) {
    const SortOrder& order = SortOrder::ForName(name);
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
    if (std::optional<std::string> b = page.FromUtf8(ch)) hot.push_back(*b);
  }
  std::uniform_int_distribution<int> length(0, 6);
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
    if (padded(*rng)) value.append(3, '\0');
    values.push_back(value);
  }
  return values;
}

std::string Unpadded(const std::string& stored) {
  return stored.substr(0, stored.find('\0'));
}

// The comparator must be a total order on values: antisymmetric, equal only
// for identical values, and transitive. Sorting by insertion (safe under any
// comparator) and checking every pair afterwards catches any cycle among the
// samples, since some edge of a cycle must point backwards in any sequence.
TEST(SortOrderTest, EveryOrderIsTotal) {
  std::vector<const char*> names(std::begin(kDictionaryDrivers), std::end(kDictionaryDrivers));
  names.insert(names.end(), std::begin(kBinaryDrivers), std::end(kBinaryDrivers));
  names.push_back("");
  std::mt19937 rng(20240611);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const SortOrder& order = SortOrder::ForName(name);
    std::vector<std::string> values = RandomValues(order, &rng, 250);

    for (size_t i = 1; i < values.size(); ++i) {
      for (size_t j = i; j > 0 && order.Compare(values[j - 1], values[j]) > 0; --j) {
        std::swap(values[j - 1], values[j]);
      }
    }
    int failures = 0;
    for (size_t i = 0; i < values.size() && failures < 5; ++i) {
      for (size_t j = i; j < values.size() && failures < 5; ++j) {
        const int forward = order.Compare(values[i], values[j]);
        const int backward = order.Compare(values[j], values[i]);
        const bool same = Unpadded(values[i]) == Unpadded(values[j]);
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
