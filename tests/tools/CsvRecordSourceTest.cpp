// pxtool's CSV records go into the table as the records it sorted, without
// being decoded and encoded again: a table made from them holds the same
// bytes as one made from the rows' values in key order, pxlib reads every
// record back, and the checker finds nothing. The rows are many times the
// sort's run and the loader's write, so that every boundary is crossed.

#include "tools/pxtool/CsvRecordSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/support/PxlibReader.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldType;
using px::FieldValue;

constexpr size_t kRows = 12000;
constexpr size_t kRunBytes = 16 << 10;  // about 40 runs

struct Row {
  std::string name;  // the key, distinct in every row
  int short_value;
  int long_value;
  int counter;  // 0: blank, numbered by the load
  bool logical;
};

px::TableSpec Spec() {
  px::TableSpec spec;
  spec.fields = {{"Name", FieldType::kAlpha, 24},
                 {"Kurz", FieldType::kShort},
                 {"Lang", FieldType::kLong},
                 {"Nummer", FieldType::kAutoIncrement},
                 {"Quer", FieldType::kLogical}};
  spec.fields[0].required = true;
  spec.key_field_count = 1;
  spec.block_size_kib = 1;  // 1 KiB blocks: 256 blocks a write
  spec.update_time = 1'700'000'000;
  return spec;
}

// Rows in no order, names with umlauts and blanks, every third counter blank.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (size_t i = 0; i < kRows; ++i) {
    rows.push_back({(i % 2 ? "Größe " : "Etikett ") + std::to_string(i * 7919 % 100003),
                    static_cast<int>(i % 65535) - 32767, static_cast<int>(i * 1000003 % 2000000),
                    i % 3 == 0 ? 0 : static_cast<int>(i + 1), i % 2 == 0});
  }
  std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
  return rows;
}

std::string Csv(const std::vector<Row>& rows) {
  std::ostringstream csv;
  csv << "Name,Kurz,Lang,Nummer,Quer\r\n";
  for (const Row& r : rows) {
    csv << '"' << r.name << "\"," << r.short_value << ',' << r.long_value << ','
        << (r.counter ? std::to_string(r.counter) : "") << ',' << (r.logical ? "true" : "false")
        << "\r\n";
  }
  return csv.str();
}

std::vector<FieldValue> Values(const Row& r) {
  return {FieldValue::Text(r.name), FieldValue::Integer(r.short_value),
          FieldValue::Integer(r.long_value),
          r.counter ? FieldValue::Integer(r.counter) : FieldValue::Null(),
          FieldValue::Logical(r.logical)};
}

// The rows' values, handed over in the order given.
class ValueRows : public px::RecordSource {
 public:
  explicit ValueRows(std::vector<Row> rows) : rows_(std::move(rows)) {}
  px::StatusOr<bool> Next(std::vector<FieldValue>* values) override {
    if (next_ == rows_.size()) return false;
    *values = Values(rows_[next_++]);
    return true;
  }

 private:
  std::vector<Row> rows_;
  size_t next_ = 0;
};

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads `csv` in small runs; the loader's error, or the create's.
std::string CreateFromCsv(const fs::path& db, const std::string& csv) {
  const fs::path csv_path = db.parent_path() / "in.csv";
  std::ofstream(csv_path, std::ios::binary) << csv;
  auto layout = px::TableLayout::Plan(db.string(), Spec());
  if (!layout.ok()) return layout.status().message();
  pxtool::CsvRecordSource records(layout.value(), kRunBytes);
  std::ostringstream err;
  if (!records.Load(csv_path.string(), err)) return err.str();
  return px::CreateTable(*px::Env::Default(), db.string(), Spec(), &records).message();
}

TEST(CsvRecordSourceTest, StoredRecordsMakeTheTableTheirValuesMake) {
  testsupport::TempDir from_csv;
  testsupport::TempDir from_values;
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(CreateFromCsv(from_csv / "t.db", Csv(rows)), "");

  // DBWINUS0 orders the names by their bytes in code page 1252.
  const px::CodePage& cp1252 = *px::CodePage::ForNumber(1252);
  std::vector<Row> sorted = rows;
  std::sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) {
    return *cp1252.FromUtf8(a.name) < *cp1252.FromUtf8(b.name);
  });
  ValueRows values(sorted);
  ASSERT_EQ(px::CreateTable(*px::Env::Default(), (from_values / "t.db").string(), Spec(), &values)
                .message(),
            "");
  // More blocks than one write of the loader takes.
  EXPECT_GT(fs::file_size(from_csv / "t.db"), 1024u * 300);
  for (const char* file : {"t.db", "t.px", "t.val"}) {
    EXPECT_TRUE(Bytes(from_csv / file) == Bytes(from_values / file)) << file;
  }

  auto findings = px::CheckTable(*px::Env::Default(), (from_csv / "t.db").string(), {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  EXPECT_TRUE(findings->empty()) << findings->front().message;

  std::string error;
  auto oracle = testsupport::ReadWithPxlib((from_csv / "t.db").string(), &error);
  ASSERT_TRUE(oracle.has_value()) << error;
  ASSERT_EQ(oracle->records.size(), kRows);
  int highest = 0;
  for (size_t r = 0; r < kRows; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const Row& expected = sorted[r];
    const auto& got = oracle->records[r];
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].bytes, cp1252.FromUtf8(expected.name));
    EXPECT_EQ(got[1].integer, expected.short_value);
    EXPECT_EQ(got[2].integer, expected.long_value);
    // A blank counter gets the one after the highest so far.
    highest = expected.counter ? std::max(highest, expected.counter) : highest + 1;
    EXPECT_EQ(got[3].integer, expected.counter ? expected.counter : highest);
    EXPECT_EQ(got[4].integer, expected.logical ? 1 : 0);
    if (HasFailure()) return;
  }
}

TEST(CsvRecordSourceTest, RowsTheLoadRefusesLeaveNoTable) {
  struct Case {
    const char* what;
    size_t row;  // the row of Rows() that is changed
    std::string csv_row;
    std::string message;
  };
  std::vector<Row> rows = Rows();
  const Case kCases[] = {
      // In another run than the row whose key it repeats (line 2).
      {"a key twice, far apart", kRows - 1, '"' + rows[0].name + "\",1,1,,true",
       "die Zeilen 2 und " + std::to_string(kRows + 1) + " haben denselben Schlüssel"},
      {"a required field blank", kRows / 2, ",1,1,,true", "das Feld 'Name' muss einen Wert haben"},
      {"a value of the wrong form", kRows / 3, "x,1,eins,,true",
       "Zeile " + std::to_string(kRows / 3 + 2) + ": Feld 'Lang'"},
      {"a counter below 1", kRows / 4, "y,1,1,-3,true", "ein Zähler beginnt bei 1, nicht bei -3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::string csv = Csv(rows);
    // Row r is line r + 2, after the header.
    size_t start = 0;
    for (size_t line = 0; line < c.row + 1; ++line) start = csv.find("\r\n", start) + 2;
    csv.replace(start, csv.find("\r\n", start) - start, c.csv_row);
    const std::string message = CreateFromCsv(dir / "t.db", csv);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    fs::remove(dir / "in.csv");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
