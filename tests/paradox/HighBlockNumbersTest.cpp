#include <gtest/gtest.h>

#include <cstdio>

#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/MemoryEnv.h"

namespace px {
namespace {

// Names in key order, each filling most of a 250-character field, so that a
// 1 KiB block holds four records.
class WideNames : public RecordSource {
 public:
  explicit WideNames(uint64_t count) : count_(count) {}
  StatusOr<bool> Next(std::vector<FieldValue>* values) override {
    if (next_ == count_) return false;
    char name[16];
    std::snprintf(name, sizeof name, "%09llu", static_cast<unsigned long long>(next_++));
    *values = {FieldValue::Text(std::string(name) + std::string(240, 'x'))};
    return true;
  }

 private:
  uint64_t count_;
  uint64_t next_ = 0;
};

// Index entries store block numbers in 16 bits with the top bit flipped; a
// table past block 32767 must still open and check clean.
TEST(HighBlockNumbersTest, TableBeyondBlock32767OpensAndChecksClean) {
  testsupport::MemoryEnv env;
  TableSpec spec;
  spec.block_size_kib = 1;
  spec.language_driver = "ascii";
  FieldDefinition name;
  name.name = "Name";
  name.size = 250;
  spec.fields = {name};
  spec.key_field_count = 1;
  const uint64_t records = 4 * 33000;  // about 33 000 full blocks
  WideNames source(records);
  ASSERT_TRUE(CreateTable(env, "/t/wide.db", spec, &source).ok());

  auto table = Table::Open(env, "/t/wide.db", {});
  ASSERT_TRUE(table.ok()) << table.status().message();
  EXPECT_EQ((*table)->RecordCount(), records);
  ASSERT_GT((*table)->chain().back().number, 32767);
  std::vector<FieldValue> values;
  ASSERT_TRUE((*table)->ReadValues(records - 1, &values).ok());
  EXPECT_EQ(values[0].text().substr(0, 9), "000131999");

  auto findings = CheckTable(env, "/t/wide.db", {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  for (const Finding& f : *findings) ADD_FAILURE() << f.Text();
}

}  // namespace
}  // namespace px
