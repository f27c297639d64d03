// Long random sequences of inserts, updates and deletes against a model (a
// std::map ordered by the table's own key order). The table must read back
// as the model after every few steps, open cleanly (the .PX against the
// chain), pass the structural checker with its counters in step, and read
// the same through pxlib at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/table/PrimaryIndex.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/SortOrder.h"
#include "tests/paradox/FieldValuePrinter.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/PxlibReader.h"
#include "tests/support/TestPaths.h"

namespace {

using px::FieldType;
using px::FieldValue;
using px::StatusCode;
using writetest::Bytes;
using writetest::Field;
using writetest::Row;

const std::string kPath = "/r/labels.db";

struct RandomCase {
  const char* name;
  const char* driver;
  uint32_t block_kib;
  uint32_t index_kib;
  uint8_t key_chars;     // the Alpha key field
  bool short_key;        // a Short as second key field
  uint8_t filler_chars;  // an Alpha field that sets the records per block
  int operations;
  uint32_t seed;
  int min_levels;  // index depth the sequence must reach at least once
};

void PrintTo(const RandomCase& c, std::ostream* os) {
  *os << c.name;
}

px::TableSpec SpecFor(const RandomCase& c) {
  px::TableSpec spec;
  spec.level = px::TableLevel::k7;
  spec.block_size_kib = c.block_kib;
  spec.index_block_size_kib = c.index_kib;
  spec.language_driver = c.driver;
  px::FieldDefinition name = Field("Name", FieldType::kAlpha, c.key_chars);
  name.required = true;
  spec.fields = {name};
  if (c.short_key) spec.fields.push_back(Field("Nr", FieldType::kShort));
  spec.key_field_count = spec.fields.size();
  for (auto f : {Field("Anzahl", FieldType::kShort), Field("Breite", FieldType::kLong),
                 Field("Quer", FieldType::kLogical), Field("Datum", FieldType::kDate),
                 Field("Text", FieldType::kAlpha, c.filler_chars)}) {
    spec.fields.push_back(f);
  }
  return spec;
}

// Mixed case and umlauts, so that a dictionary order and the byte order
// disagree all the time.
const char* const kLetters[] = {"a", "A", "b", "B", "ä", "Ä", "o", "O", "ö", "Ö",
                                "u", "Ü", "ß", "e", "E", "é", "z", "Z", "1", "-"};

class Generator {
 public:
  Generator(const RandomCase& c, uint32_t seed) : case_(c), rng_(seed) {}

  Row Make() {
    Row row;
    std::string name;
    const int length = Pick(1, std::min<int>(case_.key_chars, 8));
    for (int i = 0; i < length; ++i) name += kLetters[Pick(0, std::size(kLetters) - 1)];
    row.push_back(FieldValue::Text(name));
    if (case_.short_key) row.push_back(FieldValue::Integer(Pick(1, 4)));
    row.push_back(Maybe(FieldValue::Integer(Pick(-32767, 32767))));
    row.push_back(Maybe(FieldValue::Integer(Pick(-2000000, 2000000))));
    row.push_back(Maybe(FieldValue::Logical(Pick(0, 1) == 1)));
    row.push_back(Maybe(FieldValue::Date(Pick(700000, 740000))));
    row.push_back(Maybe(FieldValue::Text(Pick(0, 1) ? "Füllung" : "x")));
    return row;
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

 private:
  FieldValue Maybe(FieldValue v) { return Pick(0, 5) == 0 ? FieldValue::Null() : v; }

  const RandomCase& case_;
  std::mt19937 rng_;
};

std::string PxlibText(const testsupport::PxlibValue& v) {
  if (v.is_null) return "";
  return testsupport::IconvToUtf8(v.bytes, "CP1252").value_or("?");
}

class RandomOperationsTest : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomOperationsTest, TableFollowsTheModel) {
  const RandomCase& c = GetParam();
  testsupport::MemoryEnv env;
  writetest::Create(env, kPath, SpecFor(c));
  auto table = writetest::OpenWritable(env, kPath);
  ASSERT_NE(table, nullptr);
  const auto offset = px::ReadIndexCounterOffset(env, kPath);

  std::vector<px::FieldDescriptor> key_fields(
      table->header().fields.begin(), table->header().fields.begin() + table->key_field_count());
  const px::KeyOrder order(key_fields, px::SortOrder::ForName(c.driver));
  const size_t key_length = order.key_length();
  auto less = [&](const Bytes& a, const Bytes& b) { return order.Compare(a, b) < 0; };
  std::map<Bytes, Bytes, decltype(less)> model(less);
  auto key_of = [&](const Bytes& record) {
    return Bytes(record.begin(), record.begin() + key_length);
  };
  auto position = [&](const Bytes& key) {
    return static_cast<uint64_t>(std::distance(model.begin(), model.find(key)));
  };
  auto random_entry = [&](Generator& g) {
    auto it = model.begin();
    std::advance(it, g.Pick(0, static_cast<int>(model.size()) - 1));
    return it;
  };

  Generator gen(c, c.seed);
  int max_levels = 0;
  for (int step = 1; step <= c.operations; ++step) {
    // Grow, shrink almost to nothing, grow again: splits, frees, block 1
    // taking over its neighbours, the index growing and shrinking.
    const double phase = static_cast<double>(step) / c.operations;
    const int grow = (phase < 0.55 || phase > 0.85) ? 70 : 15;
    const int roll = gen.Pick(0, 99);
    const std::string where = std::string(c.name) + " step " + std::to_string(step);

    if (model.empty() || roll < grow) {
      const Bytes record = writetest::Encode(*table, gen.Make());
      const bool exists = model.count(key_of(record)) != 0;
      auto inserted = table->Insert(record);
      if (exists) {
        ASSERT_EQ(inserted.status().code(), StatusCode::kKeyViolation) << where;
        continue;
      }
      ASSERT_TRUE(inserted.ok()) << where << ": " << inserted.status().message();
      model[key_of(record)] = record;
      ASSERT_EQ(*inserted, position(key_of(record))) << where;
    } else if (roll < grow + 12) {
      // Another record's values under the same key, or under a new one.
      auto it = random_entry(gen);
      const Bytes old_record = it->second;
      Bytes record = writetest::Encode(*table, gen.Make());
      const bool same_key = gen.Pick(0, 1) == 0;
      if (same_key) std::copy(old_record.begin(), old_record.begin() + key_length, record.begin());
      const bool clash = order.Compare(record, old_record) != 0 && model.count(key_of(record)) != 0;
      auto updated = table->Update(position(it->first), old_record, record);
      if (clash) {
        ASSERT_EQ(updated.status().code(), StatusCode::kKeyViolation) << where;
        continue;
      }
      ASSERT_TRUE(updated.ok()) << where << ": " << updated.status().message();
      model.erase(it);
      model[key_of(record)] = record;
      ASSERT_EQ(*updated, position(key_of(record))) << where;
    } else {
      auto it = random_entry(gen);
      px::Status status = table->Delete(position(it->first), it->second);
      ASSERT_TRUE(status.ok()) << where << ": " << status.message();
      model.erase(it);
    }

    if (step % 25 == 0 || step == c.operations) {
      std::vector<Bytes> expected;
      for (const auto& [key, record] : model) expected.push_back(record);
      ASSERT_EQ(writetest::ReadAll(*table), expected) << where;
    }
    if (step % 300 == 0 || step == c.operations) {
      auto fresh = px::Table::Open(env, kPath, px::OpenOptions());  // checks .PX against chain
      ASSERT_TRUE(fresh.ok()) << where << ": " << fresh.status().message();
      ASSERT_EQ((*fresh)->RecordCount(), model.size()) << where;
      max_levels = std::max<int>(max_levels, (*fresh)->primary_index()->levels());
      ASSERT_EQ(writetest::Findings(env, kPath, offset), "") << where;
    }
  }
  EXPECT_GE(max_levels, c.min_levels) << "the sequence did not grow the index as planned";

  // pxlib, an independent reader, sees the same records.
  testsupport::TempDir dir;
  std::string error;
  auto oracle = testsupport::ReadWithPxlib(writetest::CopyToDisk(env, kPath, dir.path()), &error);
  ASSERT_TRUE(oracle.has_value()) << error;
  ASSERT_EQ(oracle->records.size(), model.size());
  const std::vector<Row> ours = writetest::ReadRows(env, kPath);
  for (size_t r = 0; r < ours.size(); ++r) {
    const auto& theirs = oracle->records[r];
    const std::string where = "record " + std::to_string(r);
    EXPECT_EQ(ours[r][0].text(), PxlibText(theirs[0])) << where;
    for (size_t f = 1; f < ours[r].size(); ++f) {
      const FieldValue& v = ours[r][f];
      if (v.is_null()) continue;  // pxlib's blanks are unreliable (see CorpusOracleTest)
      switch (v.kind()) {
        case FieldValue::Kind::kInteger:
        case FieldValue::Kind::kDate:
          EXPECT_EQ(v.integer(), theirs[f].integer) << where << " field " << f;
          break;
        case FieldValue::Kind::kLogical:
          EXPECT_EQ(v.logical() ? 1 : 0, theirs[f].integer) << where << " field " << f;
          break;
        case FieldValue::Kind::kText:
          EXPECT_EQ(v.text(), PxlibText(theirs[f])) << where << " field " << f;
          break;
        default:
          ADD_FAILURE() << "unexpected kind";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RandomOperationsTest,
    ::testing::Values(
        // name, driver, block, index block, key chars, short key, filler, ops, seed, levels
        RandomCase{"AnsiIntl1K", "ANSIINTL", 1, 1, 30, false, 40, 4000, 11, 2},
        RandomCase{"DbWinUs02K", "DBWINUS0", 2, 1, 30, false, 20, 4000, 12, 2},
        RandomCase{"TwoKeyFields4K", "ANSIINTL", 4, 1, 12, true, 250, 3000, 13, 2},
        // Entries of 126 bytes: eight to an index block, so the tree grows to
        // three levels and shrinks again.
        RandomCase{"DeepIndex", "ANSIINTL", 1, 1, 120, false, 7, 3000, 14, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
