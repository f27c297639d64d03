// Tables of every driver whose order we know and that a new table can name:
// records inserted in random order must stand in the order an independent
// implementation of the driver's rules gives, and be accepted for further
// writing and by the checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CodePage.h"
#include "platform/paradox/text/SortOrder.h"
#include "tests/paradox/SortOrderFixture.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"

namespace {

using testsupport::MemoryEnv;
using writetest::Bytes;

constexpr size_t kKeySize = 40;

Bytes WithKey(const px::Table& table, const std::string& key) {
  Bytes record = table.BlankRecord();
  std::copy(key.begin(), key.end(), record.begin());
  return record;
}

std::string KeyOf(const Bytes& record) {
  std::string key(record.begin(), record.begin() + kKeySize);
  return key.substr(0, key.find('\0'));
}

TEST(SortOrderTableTest, InsertedRecordsStandInTheDriversOrder) {
  std::mt19937 rng(1918);
  int tables = 0;
  for (const auto& [name, expected] : sortfixture::Expected()) {
    const px::LanguageDriver* driver = px::FindLanguageDriver(name);
    if (driver == nullptr || px::CodePage::ForNumber(driver->code_page) == nullptr) continue;
    SCOPED_TRACE(name);
    ++tables;
    MemoryEnv env;
    px::TableSpec spec;
    spec.language_driver = name;
    spec.block_size_kib = 1;  // a few blocks, so that inserts split them
    spec.fields = {writetest::Field("Name", px::FieldType::kAlpha, kKeySize),
                   writetest::Field("Text", px::FieldType::kAlpha, 10)};
    spec.key_field_count = 1;
    writetest::Create(env, "/t/names.db", spec);
    auto table = writetest::OpenWritable(env, "/t/names.db");
    ASSERT_NE(table, nullptr);

    std::vector<const std::vector<std::string>*> shuffled;
    for (const auto& equal : expected.names) shuffled.push_back(&equal);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (const auto* equal : shuffled) {
      auto inserted = table->Insert(WithKey(*table, equal->front()));
      ASSERT_TRUE(inserted.ok()) << inserted.status().message();
    }
    // A value equal to a key but for trailing blanks is that key.
    for (const auto* equal : shuffled) {
      for (size_t i = 1; i < equal->size(); ++i) {
        auto again = table->Insert(WithKey(*table, (*equal)[i]));
        EXPECT_EQ(again.status().code(), px::StatusCode::kKeyViolation);
      }
    }

    std::vector<std::string> keys;
    for (const Bytes& record : writetest::ReadAll(*table)) keys.push_back(KeyOf(record));
    std::vector<std::string> want;
    for (const auto& equal : expected.names) want.push_back(equal.front());
    EXPECT_EQ(keys, want);
    EXPECT_EQ(writetest::Findings(env, "/t/names.db"), "");

    // The table stays writable: every record can be found and deleted.
    for (size_t i = 0; i < want.size(); i += 3) {
      const px::Status deleted = table->Delete(0, WithKey(*table, want[i]));
      EXPECT_TRUE(deleted.ok()) << deleted.message();
    }
    EXPECT_EQ(writetest::Findings(env, "/t/names.db"), "");
  }
  EXPECT_EQ(tables, 13);
}

TEST(SortOrderTableTest, AlphaKeysOfADriverWithoutKnownOrderAreNotWritten) {
  MemoryEnv env;
  px::TableSpec spec;
  spec.language_driver = "DBWINWE0";
  spec.fields = {writetest::Field("Name", px::FieldType::kAlpha, 20)};
  spec.key_field_count = 1;
  writetest::Create(env, "/t/we.db", spec);
  const writetest::Files before = writetest::Snapshot(env, "/t/we.db");
  auto table = writetest::OpenWritable(env, "/t/we.db");
  ASSERT_NE(table, nullptr);
  auto inserted = table->Insert(WithKey(*table, "Zorn"));
  EXPECT_EQ(inserted.status().code(), px::StatusCode::kUnsupported);
  EXPECT_NE(inserted.status().message().find("Sortierfolge 'DBWINWE0' ist unbekannt"),
            std::string::npos)
      << inserted.status().message();
  EXPECT_EQ(writetest::Snapshot(env, "/t/we.db"), before);

  // A bulk load must order them as well: one key is fine, a second is not.
  class TwoNames : public px::RecordSource {
   public:
    px::StatusOr<bool> Next(std::vector<px::FieldValue>* values) override {
      if (given_ == 2) return false;
      *values = {px::FieldValue::Text(given_++ == 0 ? "Apfel" : "Zorn")};
      return true;
    }

   private:
    int given_ = 0;
  } source;
  const px::Status created = px::CreateTable(env, "/t/loaded.db", spec, &source);
  EXPECT_EQ(created.code(), px::StatusCode::kUnsupported);
  EXPECT_NE(created.message().find("Sprachtreibers 'DBWINWE0' ist unbekannt"), std::string::npos)
      << created.message();
  EXPECT_FALSE(env.Exists("/t/loaded.db"));
}

}  // namespace
