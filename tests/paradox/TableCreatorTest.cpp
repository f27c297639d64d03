// Tables we create must read back through our own reader, through pxlib and
// through pxinfo.py (both independent of our code), pass the structural
// checker, and carry the header values BDE writes. Creation is all or
// nothing: refused loads, existing files and failing writes leave no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/create/NewTableFiles.h"
#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/paradox/FieldValuePrinter.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/PxlibReader.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldDefinition;
using px::FieldType;
using px::FieldValue;
using px::StatusCode;
using px::TableLevel;
using px::TableSpec;

using Row = std::vector<FieldValue>;
using RowMaker = std::function<Row(uint64_t)>;

// Records made from their number on demand, so that a large load needs no
// list of records.
class GeneratedRecords : public px::RecordSource {
 public:
  GeneratedRecords(uint64_t count, RowMaker make) : count_(count), make_(std::move(make)) {}
  px::StatusOr<bool> Next(Row* values) override {
    if (next_ == count_) return false;
    *values = make_(next_++);
    return true;
  }

 private:
  uint64_t count_;
  RowMaker make_;
  uint64_t next_ = 0;
};

FieldDefinition Field(std::string name, FieldType type, uint8_t size = 0) {
  FieldDefinition f;
  f.name = std::move(name);
  f.type = type;
  f.size = size;
  return f;
}

FieldDefinition Required(FieldDefinition f) {
  f.required = true;
  return f;
}

FieldDefinition WithDefault(FieldDefinition f, FieldValue value) {
  f.default_value = std::move(value);
  return f;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Up to `n` characters of UTF-8 text (the texts here have no character
// longer than two bytes).
std::string Cut(const std::string& text, size_t n) {
  size_t bytes = 0;
  for (size_t chars = 0; bytes < text.size() && chars < n; ++chars) {
    bytes += (static_cast<unsigned char>(text[bytes]) >= 0xC0) ? 2 : 1;
  }
  return text.substr(0, bytes);
}

// A value for field `i` of record `row`. Key fields rise with the row (two
// key fields: the first by tens, the second within them); other fields take
// every type's range, umlauts included, and are blank now and then.
FieldValue MakeValue(const TableSpec& table, size_t i, uint64_t row) {
  const FieldDefinition& f = table.fields[i];
  const size_t keys = table.key_field_count;
  if (i < keys) {
    const uint64_t v = keys == 1 ? row : (i == 0 ? row / 10 : row % 10);
    char text[32];
    std::snprintf(text, sizeof text, "K%06llu", static_cast<unsigned long long>(v));
    switch (f.type) {
      case FieldType::kAlpha:
        return FieldValue::Text(text);
      case FieldType::kDate:
        return FieldValue::Date(static_cast<int32_t>(700000 + v));
      case FieldType::kNumber:
        return FieldValue::Double(static_cast<double>(v) - 100.5);
      default:
        return FieldValue::Integer(static_cast<int64_t>(v) + 1);
    }
  }
  if (f.type == FieldType::kAutoIncrement) {
    // Blank now and then: the creator numbers on from the highest so far.
    return row % 7 == 3 ? FieldValue::Null() : FieldValue::Integer(static_cast<int64_t>(row) + 1);
  }
  if (!f.required && (row + i) % 5 == 0) return FieldValue::Null();
  const int64_t r = static_cast<int64_t>(row);
  static const char* const kWords[] = {"Größe", "Maß", "Ähre", "Öl", "Übung", "plain"};
  switch (f.type) {
    case FieldType::kAlpha:
      return FieldValue::Text(
          Cut(std::string(kWords[row % 6]) + " " + std::to_string(row), f.size));
    case FieldType::kShort:
      return FieldValue::Integer(r * 37 % 30000 - 15000);
    case FieldType::kLong:
      return FieldValue::Integer(r * 100003 % 2000000000 - 1000000000);
    case FieldType::kNumber:
      return FieldValue::Double(static_cast<double>(r) * 0.25 - 1000.5);
    case FieldType::kCurrency:
      return FieldValue::Double(static_cast<double>(r) * 1.01);
    case FieldType::kDate:
      return FieldValue::Date(static_cast<int32_t>(730000 + r));
    case FieldType::kTime:
      return FieldValue::Time(static_cast<int32_t>(r * 1234567 % 86400000));
    case FieldType::kTimestamp:
      return FieldValue::Timestamp(63'000'000'000'000.0 + static_cast<double>(r) * 1000.5);
    case FieldType::kLogical:
      return FieldValue::Logical(row % 3 == 0);
    case FieldType::kBcd: {
      // 32 digits in all, `size` of them after the point.
      const uint64_t whole = f.size == 32 ? 0 : row;
      std::string text = (row % 2 ? "-" : "") + std::to_string(whole);
      if (f.size > 0) text += "." + std::string(f.size, '5');
      return FieldValue::Bcd(text);
    }
    case FieldType::kBytes: {
      std::vector<uint8_t> bytes(f.size);
      for (size_t j = 0; j < bytes.size(); ++j)
        bytes[j] = static_cast<uint8_t>((row + j) % 255 + 1);
      return FieldValue::Bytes(bytes);
    }
    case FieldType::kMemo:
    case FieldType::kFormattedMemo:
      return FieldValue::Text(Cut("Notiz über " + std::to_string(row), f.size - 10u));
    case FieldType::kBlob:
    case FieldType::kOle:
    case FieldType::kGraphic: {
      const size_t leader = f.size - 10u;
      if (leader == 0) return FieldValue::Null();
      std::vector<uint8_t> bytes = {1, 2, 3, 4, static_cast<uint8_t>(row % 200 + 1)};
      bytes.resize(std::min(bytes.size(), leader));
      return FieldValue::Bytes(bytes);
    }
    default:
      return FieldValue::Null();
  }
}

Row MakeRow(const TableSpec& table, uint64_t row) {
  Row values;
  for (size_t i = 0; i < table.fields.size(); ++i) values.push_back(MakeValue(table, i, row));
  return values;
}

// What the table must give back for a row: blank Autoincrement fields numbered.
Row ExpectedRow(const TableSpec& table, uint64_t row) {
  Row values = MakeRow(table, row);
  for (size_t i = 0; i < values.size(); ++i) {
    if (table.fields[i].type == FieldType::kAutoIncrement) {
      values[i] = FieldValue::Integer(static_cast<int64_t>(row) + 1);
    }
  }
  return values;
}

px::Status Create(px::Env& env, const std::string& path, const TableSpec& table, uint64_t rows) {
  GeneratedRecords records(rows, [&table](uint64_t r) { return MakeRow(table, r); });
  return px::CreateTable(env, path, table, &records);
}

// pxlib's view of one value. It reports blank numbers as 0 and some blank
// 32-bit fields as INT32_MIN, so a blank of ours accepts those.
void ExpectPxlibAgrees(FieldType type, const px::CodePage& code_page, const FieldValue& ours,
                       const testsupport::PxlibValue& theirs, const std::string& where) {
  // pxlib looks for Graphic values in the .MB only and reports a value
  // kept in the record's leader as blank.
  if (type == FieldType::kGraphic) return;
  if (ours.is_null()) {
    EXPECT_TRUE(theirs.is_null || theirs.bytes.empty() || theirs.number == 0.0 ||
                theirs.integer == INT32_MIN || theirs.integer == 0)
        << where;
    return;
  }
  ASSERT_FALSE(theirs.is_null) << where;
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kMemo:
    case FieldType::kFormattedMemo:
      EXPECT_EQ(theirs.bytes, code_page.FromUtf8(ours.text())) << where;
      break;
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
    case FieldType::kDate:
    case FieldType::kTime:
      EXPECT_EQ(theirs.integer, ours.integer()) << where;
      break;
    case FieldType::kLogical:
      EXPECT_EQ(theirs.integer, ours.logical() ? 1 : 0) << where;
      break;
    case FieldType::kNumber:
    case FieldType::kCurrency:
    case FieldType::kTimestamp:
      EXPECT_EQ(theirs.number, ours.number()) << where;
      break;
    case FieldType::kBcd:
      EXPECT_DOUBLE_EQ(std::strtod(theirs.bytes.c_str(), nullptr),
                       std::strtod(ours.bcd().c_str(), nullptr))
          << where;
      break;
    default:
      EXPECT_EQ(theirs.bytes, std::string(ours.bytes().begin(), ours.bytes().end())) << where;
  }
}

fs::path PxinfoScript() {
  const fs::path corpus = testsupport::CorpusDir();
  if (corpus.empty()) return {};
  fs::path script = corpus.parent_path() / "tools" / "pxinfo.py";
  return fs::exists(script) ? script : fs::path();
}

// Runs a few lines of Python with pxinfo imported and returns what they print.
std::string RunPxinfo(const std::string& python, const std::vector<std::string>& args) {
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  const std::string program =
      "import sys\nsys.path.insert(0, sys.argv[1])\nimport pxinfo\n" + python;
  std::string command =
      "python3 -c " + quote(program) + " " + quote(PxinfoScript().parent_path().string());
  for (const auto& arg : args) command += " " + quote(arg);
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Everything pxinfo.py finds wrong with a table: header against fields,
// chain, counts, duplicate keys, byte order of keys (for binary sort orders),
// and the .PX tree walked against the data blocks.
std::string PxinfoAnomalies(const fs::path& db, bool binary_order) {
  return RunPxinfo(
      R"(r = pxinfo.inspect(sys.argv[2], 0)
out = list(r.get('problems', []))
b = r['blocks']
out += [p for p in b.get('problems', []) if not p.startswith('encrypted')]
if b.get('unlinkedBlocks'): out.append('unlinked blocks %s' % b['unlinkedBlocks'])
k = r.get('keyOrder')
if k and k['duplicates']: out.append('duplicate keys')
if k and sys.argv[3] == '1' and k['raw_byte_order_violations']: out.append('keys out of order')
p = r.get('pxCheck')
if isinstance(p, dict):
    out += p['problems']
    if p.get('nonzero_third'): out.append('third index word not 0')
    if p.get('leaf_order_matches_chain') is False: out.append('leaves not in chain order')
    if p.get('total', 0) != r['header']['numRecords']: out.append('index counts %s' % p.get('total'))
for line in out: print(line)
)",
      {db.string(), binary_order ? "1" : "0"});
}

// The .VAL as pxinfo.py reads it: a line for the footer, one per entry.
std::string PxinfoValidityChecks(const fs::path& val) {
  return RunPxinfo(R"(v = pxinfo.inspect(sys.argv[2])['val']
print(v.get('footerError', 'footer'), v['changeCount'], v['footerFieldNumbers'], v['footerTableName'], v['footerFieldNames'])
for e in v['entries']:
    print(e['field'], e['required'] != 0, e['values'].get('default', '-'))
)",
                   {val.string()});
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

struct RoundTripCase {
  const char* name;
  std::string file;
  TableSpec table;
  uint64_t rows;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  {
    // Level 7 with every type it allows, several blocks.
    TableSpec t;
    t.fields = {
        Required(Field("Name", FieldType::kAlpha, 20)),
        Field("Kurz", FieldType::kShort),
        Field("Lang", FieldType::kLong),
        Field("Nummer", FieldType::kAutoIncrement),
        Required(Field("Zahl", FieldType::kNumber)),
        Field("Geld", FieldType::kCurrency),
        WithDefault(Field("Datum", FieldType::kDate), FieldValue::Date(730120)),
        Field("Zeit", FieldType::kTime),
        Field("Stempel", FieldType::kTimestamp),
        WithDefault(Required(Field("Quer", FieldType::kLogical)), FieldValue::Logical(true)),
        Field("Dezimal", FieldType::kBcd, 2),
        Field("Roh", FieldType::kBytes, 6),
        Field("Notiz", FieldType::kMemo, 30),
        Field("Binär", FieldType::kBlob, 15),
        Field("Formatiert", FieldType::kFormattedMemo, 25),
        Field("Ole", FieldType::kOle, 12),
        Field("Bild", FieldType::kGraphic, 14)};
    t.key_field_count = 1;
    cases.push_back({"Level7EveryType", "labels.db", t, 400});
  }
  {
    // Two key fields in 1 KiB blocks, a DOS code page.
    TableSpec t;
    t.block_size_kib = 1;
    t.language_driver = "ascii";
    t.fields = {Field("Gruppe", FieldType::kShort), Field("Kennung", FieldType::kAlpha, 8),
                Field("Text", FieldType::kAlpha, 40)};
    t.key_field_count = 2;
    cases.push_back({"TwoKeyFieldsSmallBlocks", "two.db", t, 300});
  }
  {
    // Level 4 (its types only), a dictionary sort order, upper-case files.
    TableSpec t;
    t.level = TableLevel::k4;
    t.block_size_kib = 4;
    t.language_driver = "ANSIINTL";
    t.fields = {Field("Kennung", FieldType::kAlpha, 12),
                WithDefault(Field("Ort", FieldType::kAlpha, 20), FieldValue::Text("Köln")),
                Field("Menge", FieldType::kShort),
                Field("Tag", FieldType::kDate),
                Field("Preis", FieldType::kCurrency),
                Field("Wert", FieldType::kNumber),
                Field("Notiz", FieldType::kMemo, 11),
                Field("Daten", FieldType::kBlob, 10),
                Field("Format", FieldType::kFormattedMemo, 20),
                Field("Objekt", FieldType::kOle, 20),
                Field("Bild", FieldType::kGraphic, 20)};
    t.key_field_count = 1;
    cases.push_back({"Level4DictionaryOrder", "STUFE4.DB", t, 250});
  }
  {
    // Level 5 without a key in 16 KiB blocks, code page 850 for 'ascii'.
    TableSpec t;
    t.level = TableLevel::k5;
    t.block_size_kib = 16;
    t.language_driver = "ascii";
    t.code_page = 850;
    t.fields = {Field("Lang", FieldType::kLong),      Field("Ja", FieldType::kLogical),
                Field("Zeit", FieldType::kTime),      Field("Stempel", FieldType::kTimestamp),
                Field("Betrag", FieldType::kBcd, 0),  Field("Feiner", FieldType::kBcd, 32),
                Field("Roh", FieldType::kBytes, 255), Field("Text", FieldType::kAlpha, 255)};
    cases.push_back({"Level5UnkeyedLargeBlocks", "ohne.db", t, 1000});
  }
  {
    // Encrypted: every data block and the .MB scrambled with the password's key.
    TableSpec t;
    t.password = "geheim";
    t.fields = {Field("Name", FieldType::kAlpha, 10), Field("Wert", FieldType::kLong),
                Field("Notiz", FieldType::kMemo, 25)};
    t.key_field_count = 1;
    cases.push_back({"Encrypted", "geheim.db", t, 200});
  }
  {
    TableSpec t;
    t.fields = {Required(Field("Name", FieldType::kAlpha, 30)), Field("Anzahl", FieldType::kShort)};
    t.key_field_count = 1;
    cases.push_back({"EmptyKeyed", "leer.db", t, 0});
  }
  return cases;
}

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReadsBackThroughEveryReader) {
  const RoundTripCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path db = dir / c.file;
  px::Env& env = *px::Env::Default();
  const px::Status created = Create(env, db.string(), c.table, c.rows);
  ASSERT_TRUE(created.ok()) << created.message();

  // Our reader: the fields as defined and the records as loaded.
  px::OpenOptions options;
  options.password = c.table.password;
  auto opened = px::Table::Open(env, db.string(), options);
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  px::Table& table = *opened.value();
  ASSERT_EQ(table.fields().size(), c.table.fields.size());
  EXPECT_EQ(table.key_field_count(), c.table.key_field_count);
  EXPECT_EQ(table.level(), c.table.level);
  EXPECT_EQ(table.block_size(), c.table.block_size_kib * 1024);
  EXPECT_EQ(table.encrypted(), !c.table.password.empty());
  for (size_t i = 0; i < c.table.fields.size(); ++i) {
    const FieldDefinition& f = c.table.fields[i];
    const px::FieldInfo& info = table.fields()[i];
    EXPECT_EQ(info.name, f.name);
    EXPECT_EQ(info.type, f.type);
    if (f.size != 0) {
      EXPECT_EQ(info.size_byte, f.size) << f.name;
    }
    EXPECT_EQ(info.required, f.required) << f.name;
    EXPECT_EQ(info.default_value, f.default_value) << f.name;
  }
  ASSERT_EQ(table.RecordCount(), c.rows);
  Row values;
  for (uint64_t r = 0; r < c.rows; ++r) {
    ASSERT_TRUE(table.ReadValues(r, &values).ok()) << r;
    ASSERT_EQ(values, ExpectedRow(c.table, r)) << "record " << r;
  }
  // Data blocks full but the last, chained 1..n.
  const auto& chain = table.chain();
  for (size_t b = 0; b < chain.size(); ++b) {
    EXPECT_EQ(chain[b].number, b + 1);
    if (b + 1 < chain.size()) {
      EXPECT_EQ(chain[b].record_count, table.header().records_per_block());
    }
  }
  if (c.table.key_field_count > 0) {
    ASSERT_NE(table.primary_index(), nullptr);  // opening compared it with the chain
  }
  EXPECT_EQ(table.companions().blobs.empty(),
            std::none_of(c.table.fields.begin(), c.table.fields.end(),
                         [](const FieldDefinition& f) { return px::IsBlobType(f.type); }));

  // The engine's structural checker, with the index counter we claim to keep.
  px::CheckOptions check;
  check.password = c.table.password;
  check.index_counter_offset = 0;
  auto findings = px::CheckTable(env, db.string(), check);
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  for (const auto& finding : findings.value())
    ADD_FAILURE() << finding.file << ": " << finding.message;

  // pxlib reads the same records.
  std::string error;
  auto oracle = testsupport::ReadWithPxlib(db.string(), &error);
  ASSERT_TRUE(oracle.has_value()) << error;
  EXPECT_EQ(oracle->code_page, table.code_page().number());
  ASSERT_EQ(oracle->records.size(), c.rows);
  for (uint64_t r = 0; r < c.rows; ++r) {
    const Row expected = ExpectedRow(c.table, r);
    for (size_t i = 0; i < expected.size(); ++i) {
      ExpectPxlibAgrees(c.table.fields[i].type, table.code_page(), expected[i],
                        oracle->records[r][i],
                        "record " + std::to_string(r) + " field " + c.table.fields[i].name);
    }
    if (HasFatalFailure()) return;
  }

  // pxinfo.py sees no anomaly and reads our .VAL as we meant it.
  if (PxinfoScript().empty()) return;
  const bool binary = table.sort_order_name() == "DBWINUS0" || table.sort_order_name() == "ascii";
  EXPECT_EQ(PxinfoAnomalies(db, binary), "");
  if (table.companions().validity_checks.empty()) return;
  std::string expected = "footer 1 [";
  std::string names;
  for (size_t i = 0; i < c.table.fields.size(); ++i) {
    expected += (i ? ", " : "") + std::to_string(i + 1);
    names += std::string(i ? ", " : "") + "'" + c.table.fields[i].name + "'";
  }
  expected += "] " + c.file + " [" + names + "]\n";
  for (size_t i = 0; i < c.table.fields.size(); ++i) {
    const FieldDefinition& f = c.table.fields[i];
    if (!f.required && f.default_value.is_null()) continue;
    std::string value = "-";
    if (!f.default_value.is_null()) {
      std::vector<uint8_t> bytes(table.header().fields[i].length);
      ASSERT_TRUE(table.codec().EncodeFieldBytes(i, f.default_value, bytes).ok());
      value = Hex(bytes);
    }
    expected += std::to_string(i) + (f.required ? " True " : " False ") + value + "\n";
  }
  // pxinfo.py decodes names as Latin-1, which agrees with 1252 on letters.
  if (table.code_page().number() == 1252 ||
      std::all_of(names.begin(), names.end(), [](char ch) { return ch > 0; })) {
    EXPECT_EQ(PxinfoValidityChecks(table.companions().validity_checks), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, RoundTripTest, testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableCreatorTest, EncryptedTableNeedsItsPassword) {
  testsupport::MemoryEnv env;
  TableSpec t;
  t.password = "geheim";
  t.fields = {Field("Name", FieldType::kAlpha, 10)};
  t.key_field_count = 1;
  ASSERT_TRUE(Create(env, "d/g.db", t, 50).ok());
  for (const char* password : {"", "Geheim"}) {
    px::OpenOptions options;
    options.password = password;
    auto opened = px::Table::Open(env, "d/g.db", options);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.status().code(), StatusCode::kPasswordRequired);
  }
  // The records are not in the file as plain text.
  const auto bytes = env.FileBytes("d/g.db").value();
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("K000001"), std::string::npos);
}

// The header values we copy from BDE, checked against tables BDE wrote: we
// create a table with the same fields, file name, sort order and records and
// compare every header byte we claim to write as BDE does. Run-time pointers,
// counters of the table's history (0x12, 0x2D, 0x2E, 0x70), the update time
// and the block numbers (BDE's tables grew by splits, ours are built full)
// are left out; docs/creating-tables.md says why.
TEST(TableCreatorTest, HeaderMatchesTablesBdeWrote) {
  SKIP_WITHOUT_CORPUS();
  struct ByteRange {
    size_t offset;
    size_t size;
    const char* what;
  };
  const ByteRange kDbBytes[] = {
      {0x00, 6, "record size, header size, file type, block size"},
      {0x06, 4, "record count"},
      {0x14, 2, "modified flags, index field"},
      {0x1E, 11, "index root, levels, field count, key fields, 0xFF00FF00"},
      {0x29, 4, "sort order byte, flags, 0"},
      {0x2F, 1, "0"},
      {0x38, 2, "write protection, version"},
      {0x3C, 4, "0, auxiliary passwords, 0x0F1F"},
      {0x48, 9, "0, autoincrement, free list"},
      {0x51, 7, "real header size, 0, referential integrity, 0x20, 0"},
      {0x58, 8, "version words, encryption key"},
      {0x64, 12, "hiFieldID, hiFieldIDinfo, 0, code page, 0x0101, sort order name offset"},
      {0x72, 6, "0"},
  };
  const ByteRange kPxBytes[] = {
      {0x00, 6, "entry size, header size, file type, block size"},
      {0x14, 2, "0"},
      {0x1E, 13, "root, levels, key fields, 0, key, sort order byte, 0"},
      {0x2D, 3, "0"},
      {0x38, 2, "write protection, version"},
      {0x3C, 13, "0"},
      {0x4D, 11, "0, real header size, 0"},
  };
  const std::string kDriver = "paradoxdriver/src/test/resources/";
  const std::string kOnyx =
      "onyx/onyx-modules/jade/instrument-parent/interface-gripstrength-jtech/src/test/resources/";
  for (const std::string& relative :
       {kOnyx + "db/ZListItem.DB",      // level 7, DBWINUS0, two key fields, 422 records
        kDriver + "geog/tblAC.DB",      // level 7, ascii 437, 16 KiB blocks
        kDriver + "fields/long.db",     // level 5, ascii 850, Autoincrement key
        kDriver + "joins/joina.db"}) {  // level 4, DBWINWE0, no key
    SCOPED_TRACE(relative);
    const fs::path theirs = testsupport::CorpusDir() / relative;
    auto bde = px::Table::Open(*px::Env::Default(), theirs.string(), {});
    ASSERT_TRUE(bde.ok()) << bde.status().message();
    px::Table& source = *bde.value();
    TableSpec t;
    t.level = source.level();
    t.block_size_kib = source.block_size() / 1024;
    t.language_driver = source.sort_order_name();
    t.code_page = source.code_page().number();
    t.key_field_count = source.key_field_count();
    if (source.primary_index() != nullptr) {
      t.index_block_size_kib = source.primary_index()->block_size() / 1024;
    }
    for (const px::FieldInfo& f : source.fields())
      t.fields.push_back(Field(f.name, f.type, f.size_byte));
    std::vector<Row> rows(source.RecordCount());
    for (uint64_t r = 0; r < rows.size(); ++r) ASSERT_TRUE(source.ReadValues(r, &rows[r]).ok());

    testsupport::TempDir dir;
    const fs::path ours = dir / theirs.filename();
    GeneratedRecords records(rows.size(), [&rows](uint64_t r) { return rows[r]; });
    ASSERT_TRUE(px::CreateTable(*px::Env::Default(), ours.string(), t, &records).ok());

    const std::string a = Slurp(theirs);
    const std::string b = Slurp(ours);
    for (const ByteRange& range : kDbBytes) {
      EXPECT_EQ(Hex({a.begin() + range.offset, a.begin() + range.offset + range.size}),
                Hex({b.begin() + range.offset, b.begin() + range.offset + range.size}))
          << range.what;
    }
    // From 0x78: field types, the table name area, field names, field numbers
    // and the sort order name, without the run-time pointers after the types.
    const size_t n = t.fields.size();
    const size_t pointers = 0x78 + 2 * n;
    const size_t used = px::LoadLe16(reinterpret_cast<const uint8_t*>(a.data()) + 0x51);
    EXPECT_EQ(a.substr(0x78, 2 * n), b.substr(0x78, 2 * n)) << "field types";
    EXPECT_EQ(a.substr(pointers + 4 + 4 * n, used - pointers - 4 - 4 * n),
              b.substr(pointers + 4 + 4 * n, used - pointers - 4 - 4 * n))
        << "names, field numbers, sort order";
    for (const std::string* file : {&a, &b}) {
      const auto* h = reinterpret_cast<const uint8_t*>(file->data());
      EXPECT_EQ(px::LoadLe16(h + 0x3A), px::LoadLe16(h + 0x0C)) << "maxBlocks = fileBlocks";
    }
    if (source.key_field_count() == 0) continue;
    const std::string pa = Slurp(source.companions().primary_index);
    auto opened = px::Table::Open(*px::Env::Default(), ours.string(), {});
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    const std::string pb = Slurp(opened.value()->companions().primary_index);
    for (const ByteRange& range : kPxBytes) {
      EXPECT_EQ(Hex({pa.begin() + range.offset, pa.begin() + range.offset + range.size}),
                Hex({pb.begin() + range.offset, pb.begin() + range.offset + range.size}))
          << ".PX " << range.what;
    }
    EXPECT_EQ(pa.substr(0x58, 2 * t.key_field_count), pb.substr(0x58, 2 * t.key_field_count))
        << ".PX key field types";
    // The index's own name: the table's base name and ".PX" in capitals.
    const size_t name = 0x58 + 2 * t.key_field_count + 4;
    EXPECT_EQ(pa.substr(name, pa.find('\0', name) - name),
              pb.substr(name, pb.find('\0', name) - name))
        << ".PX name";
  }
}

TEST(TableCreatorTest, ManyRecordsGiveAThreeLevelIndex) {
  testsupport::TempDir dir;
  TableSpec t;
  t.block_size_kib = 1;
  t.index_block_size_kib = 1;
  t.fields = {Field("Schlüssel", FieldType::kAlpha, 100), Field("Wert", FieldType::kLong)};
  t.key_field_count = 1;
  // 9 records a data block, 9 entries an index block: two levels reach 81
  // data blocks, three 729.
  const uint64_t rows = 400 * 9;
  const fs::path db = dir / "tief.db";
  ASSERT_TRUE(Create(*px::Env::Default(), db.string(), t, rows).ok());
  auto opened = px::Table::Open(*px::Env::Default(), db.string(), {});
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  const px::PrimaryIndex* index = opened.value()->primary_index();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->levels(), 3);
  EXPECT_EQ(index->leaf_entries().size(), 400u);
  EXPECT_EQ(index->root_block(), index->file_blocks());  // built bottom-up, root last
  Row values;
  for (uint64_t r : {uint64_t{0}, rows / 2, rows - 1}) {
    ASSERT_TRUE(opened.value()->ReadValues(r, &values).ok());
    EXPECT_EQ(values, ExpectedRow(t, r));
  }
  if (!PxinfoScript().empty()) {
    EXPECT_EQ(PxinfoAnomalies(db, true), "");
  }
}

// An index entry counts at most 32767 records below it; with tiny records in
// large blocks the builder closes index blocks early to stay below that.
TEST(TableCreatorTest, IndexCountsStayWithinSixteenBits) {
  testsupport::MemoryEnv env;
  TableSpec t;
  t.block_size_kib = 32;
  t.fields = {Field("Nummer", FieldType::kLong)};
  t.key_field_count = 1;
  const uint64_t rows = 100000;  // 8190 a block: 13 blocks, 4 of them below one entry
  ASSERT_TRUE(Create(env, "d/klein.db", t, rows).ok());
  auto opened = px::Table::Open(env, "d/klein.db", {});
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  EXPECT_EQ(opened.value()->primary_index()->levels(), 2);
  auto findings = px::CheckTable(env, "d/klein.db", {});
  ASSERT_TRUE(findings.ok());
  EXPECT_TRUE(findings->empty());
}

std::vector<std::string> FilesIn(testsupport::MemoryEnv& env, const std::string& dir) {
  auto names = env.ListDir(dir);
  return names.ok() ? names.value() : std::vector<std::string>{"(ListDir failed)"};
}

TableSpec KeyedOnText(const std::string& driver) {
  TableSpec t;
  t.block_size_kib = 1;
  t.language_driver = driver;
  t.fields = {Required(Field("Name", FieldType::kAlpha, 30)), Field("Notiz", FieldType::kMemo, 20),
              WithDefault(Field("Anzahl", FieldType::kShort), FieldValue::Integer(1))};
  t.key_field_count = 1;
  return t;
}

// A load is refused at the first record out of order or repeated under the
// table's sort order, even after many full blocks, and leaves nothing behind.
TEST(TableCreatorTest, KeysOutOfOrderOrRepeatedAreRefused) {
  struct Case {
    const char* driver;
    std::vector<std::string> keys;
    StatusCode expected;  // kOk: loads
  };
  const Case kCases[] = {
      {"DBWINUS0", {"a", "b"}, StatusCode::kOk},
      {"DBWINUS0", {"b", "a"}, StatusCode::kInvalidValue},
      {"DBWINUS0", {"a", "a"}, StatusCode::kKeyViolation},
      {"DBWINUS0", {"a", "B"}, StatusCode::kInvalidValue},  // byte order: 'B' < 'a'
      {"ANSIINTL", {"a", "B"}, StatusCode::kOk},            // the driver's order
      {"ANSIINTL", {"Äpfel", "Apfel"}, StatusCode::kOk},    // Ä as "AE"
      {"ANSIINTL", {"Apfel", "Äpfel"}, StatusCode::kInvalidValue},
      {"ANSIINTL", {"Apfel", "Apfel "}, StatusCode::kKeyViolation},  // trailing blanks
      {"DBWINUS0", {"Zebra", "Äpfel"}, StatusCode::kOk},             // 'Ä' is 0xC4 in 1252
  };
  for (const Case& c : kCases) {
    for (uint64_t before : {uint64_t{0}, uint64_t{500}}) {  // 500: after 26 full blocks
      SCOPED_TRACE(std::string(c.driver) + " " + c.keys[0] + " " + c.keys[1] + " after " +
                   std::to_string(before));
      testsupport::MemoryEnv env;
      const TableSpec t = KeyedOnText(c.driver);
      GeneratedRecords records(before + c.keys.size(), [&](uint64_t r) {
        char lead[16];
        std::snprintf(lead, sizeof lead, "%04llu", static_cast<unsigned long long>(r));
        // Digits sort before letters in every order.
        const std::string key = r < before ? std::string(lead) : c.keys[r - before];
        return Row{FieldValue::Text(key), FieldValue::Null(), FieldValue::Null()};
      });
      const px::Status status = px::CreateTable(env, "d/t.db", t, &records);
      EXPECT_EQ(status.code(), c.expected) << status.message();
      if (c.expected == StatusCode::kOk) continue;
      EXPECT_NE(status.message().find("Datensatz " + std::to_string(before + 2)), std::string::npos)
          << status.message();
      EXPECT_TRUE(FilesIn(env, "d").empty());
    }
  }
}

// What every corpus table that BDE created shows, where the comparison above
// cannot look: a never-filled table's .PX 0x12 equals the .DB's (3), a filled
// one's is one more; the index names itself "<base>.PX" whatever the files'
// spelling; a level-7 .VAL marks a required field with 0xFF, levels 4 and 5
// with 1.
TEST(TableCreatorTest, NewTablesCarryTheBytesBdeWritesForThem) {
  struct Case {
    TableLevel level;
    const char* path;
    uint64_t records;
    uint16_t px12;
    const char* px_name;
    uint8_t required;
  };
  const Case kCases[] = {
      {TableLevel::k7, "d/Etiketten.db", 0, 3, "Etiketten.PX", 0xFF},
      {TableLevel::k7, "d/ETIKETTEN.DB", 5, 4, "ETIKETTEN.PX", 0xFF},
      {TableLevel::k5, "d/etiketten.db", 0, 3, "etiketten.PX", 1},
      {TableLevel::k4, "d/Etiketten.db", 5, 4, "Etiketten.PX", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.records));
    testsupport::MemoryEnv env;
    TableSpec t = KeyedOnText("DBWINUS0");
    t.level = c.level;
    GeneratedRecords records(c.records, [](uint64_t r) {
      return Row{FieldValue::Text("K" + std::to_string(r)), FieldValue::Null(), FieldValue::Null()};
    });
    ASSERT_TRUE(px::CreateTable(env, c.path, t, &records).ok());
    const std::string stem = std::string(c.path).substr(0, std::string(c.path).size() - 3);
    const bool lower = std::string(c.path).ends_with(".db");
    const auto db = env.FileBytes(c.path).value();
    const auto px = env.FileBytes(stem + (lower ? ".px" : ".PX")).value();
    const auto val = env.FileBytes(stem + (lower ? ".val" : ".VAL")).value();
    EXPECT_EQ(px::LoadLe16(db.data() + 0x12), 3);
    EXPECT_EQ(px::LoadLe16(px.data() + 0x12), c.px12);
    const size_t name = 0x58 + 2 + 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(px.data()) + name), c.px_name);
    EXPECT_EQ(val[0x35], 0) << "the entry of field 0, the required name";
    EXPECT_EQ(val[0x35 + 2], c.required);
  }
}

// Small blocks and a long key give a three-level index; our reader walks it
// from the root and finds every data block, pxinfo.py agrees.
TEST(TableCreatorTest, RecordsTheTableCannotHoldAreRefused) {
  struct Case {
    const char* what;
    Row row;
    StatusCode expected;
    const char* message;
  };
  const Case kCases[] = {
      {"required field blank",
       {FieldValue::Null(), FieldValue::Null(), FieldValue::Null()},
       StatusCode::kInvalidValue,
       "'Name' muss einen Wert haben"},
      {"too few values", {FieldValue::Text("x")}, StatusCode::kInvalidValue, "1 Werte für 3"},
      {"character outside the code page",
       {FieldValue::Text("€uro"), FieldValue::Null(), FieldValue::Null()},
       StatusCode::kInvalidValue,
       "Zeichensatz"},
      {"text too long",
       {FieldValue::Text(std::string(31, 'x')), FieldValue::Null(), FieldValue::Null()},
       StatusCode::kInvalidValue,
       "31 Zeichen"},
      {"wrong kind",
       {FieldValue::Text("x"), FieldValue::Null(), FieldValue::Text("1")},
       StatusCode::kInvalidValue,
       "Feldtyp"},
      {"memo beyond its leader",
       {FieldValue::Text("x"), FieldValue::Text(std::string(11, 'm')), FieldValue::Null()},
       StatusCode::kUnsupported,
       ".MB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::MemoryEnv env;
    const TableSpec t = KeyedOnText("ascii");  // code page 437: no euro sign
    GeneratedRecords records(1, [&](uint64_t) { return c.row; });
    const px::Status status = px::CreateTable(env, "d/t.db", t, &records);
    EXPECT_EQ(status.code(), c.expected);
    EXPECT_NE(status.message().find(c.message), std::string::npos) << status.message();
    EXPECT_NE(status.message().find("d/t.db"), std::string::npos) << status.message();
    EXPECT_TRUE(FilesIn(env, "d").empty());
  }
}

TEST(TableCreatorTest, DefinitionsTheFormatCannotHoldAreRefused) {
  struct Case {
    const char* what;
    std::function<void(TableSpec&)> change;
    StatusCode expected;
  };
  auto alpha = [](const char* name, uint8_t size) { return Field(name, FieldType::kAlpha, size); };
  const Case kCases[] = {
      {"level 3", [](TableSpec& t) { t.level = TableLevel::k3_5; }, StatusCode::kUnsupported},
      {"block size", [](TableSpec& t) { t.block_size_kib = 3; }, StatusCode::kInvalidValue},
      {"unknown driver", [](TableSpec& t) { t.language_driver = "klingon"; },
       StatusCode::kUnsupported},
      {"unsupported code page", [](TableSpec& t) { t.code_page = 936; }, StatusCode::kUnsupported},
      {"dictionary order of another code page",
       [](TableSpec& t) {
         t.language_driver = "intl";
         t.code_page = 1252;
       },
       StatusCode::kInvalidValue},
      {"no fields", [](TableSpec& t) { t.fields.clear(); }, StatusCode::kInvalidValue},
      {"Logical at level 4",
       [](TableSpec& t) {
         t.level = TableLevel::k4;
         t.fields.push_back(Field("Ja", FieldType::kLogical));
       },
       StatusCode::kUnsupported},
      {"Alpha of size 0", [&](TableSpec& t) { t.fields.push_back(alpha("Leer", 0)); },
       StatusCode::kInvalidValue},
      {"Short of size 4",
       [](TableSpec& t) { t.fields.push_back(Field("S", FieldType::kShort, 4)); },
       StatusCode::kInvalidValue},
      {"memo without leader",
       [](TableSpec& t) { t.fields.push_back(Field("M", FieldType::kMemo, 10)); },
       StatusCode::kInvalidValue},
      {"BCD with 33 decimals",
       [](TableSpec& t) { t.fields.push_back(Field("B", FieldType::kBcd, 33)); },
       StatusCode::kInvalidValue},
      {"name twice, other case", [&](TableSpec& t) { t.fields.push_back(alpha("NAME", 5)); },
       StatusCode::kInvalidValue},
      {"name outside the code page", [&](TableSpec& t) { t.fields.push_back(alpha("Preis€", 5)); },
       StatusCode::kInvalidValue},
      {"name of 26 characters",
       [&](TableSpec& t) { t.fields.push_back(alpha("abcdefghijklmnopqrstuvwxyz", 5)); },
       StatusCode::kInvalidValue},
      {"name with brackets", [&](TableSpec& t) { t.fields.push_back(alpha("a[1]", 5)); },
       StatusCode::kInvalidValue},
      {"empty name", [&](TableSpec& t) { t.fields.push_back(alpha("", 5)); },
       StatusCode::kInvalidValue},
      {"more key fields than fields", [](TableSpec& t) { t.key_field_count = 4; },
       StatusCode::kInvalidValue},
      {"memo in the key", [](TableSpec& t) { t.key_field_count = 2; }, StatusCode::kUnsupported},
      {"two Autoincrement fields",
       [](TableSpec& t) {
         t.fields.push_back(Field("Z1", FieldType::kAutoIncrement));
         t.fields.push_back(Field("Z2", FieldType::kAutoIncrement));
       },
       StatusCode::kInvalidValue},
      {"default too long",
       [](TableSpec& t) { t.fields[0].default_value = FieldValue::Text(std::string(31, 'x')); },
       StatusCode::kInvalidValue},
      {"default of the wrong kind",
       [](TableSpec& t) { t.fields[2].default_value = FieldValue::Text("eins"); },
       StatusCode::kInvalidValue},
      {"default for a memo",
       [](TableSpec& t) { t.fields[1].default_value = FieldValue::Text("x"); },
       StatusCode::kUnsupported},
      {"record larger than a block",
       [&](TableSpec& t) {
         for (const char* name : {"A1", "A2", "A3", "A4"}) t.fields.push_back(alpha(name, 255));
       },
       StatusCode::kInvalidValue},
      {"key too long for 1 KiB index blocks",
       [&](TableSpec& t) {
         t.block_size_kib = 4;
         t.index_block_size_kib = 1;
         t.fields.insert(t.fields.begin(), {alpha("K1", 255), alpha("K2", 255)});
         t.key_field_count = 3;
       },
       StatusCode::kInvalidValue},
      {"password outside the code page", [](TableSpec& t) { t.password = "€"; },
       StatusCode::kInvalidValue},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::MemoryEnv env;
    TableSpec t = KeyedOnText("ascii");
    c.change(t);
    const px::Status status = px::CreateTable(env, "d/t.db", t);
    EXPECT_EQ(status.code(), c.expected) << status.message();
    EXPECT_NE(status.message().find("'d/t.db'"), std::string::npos) << status.message();
    EXPECT_TRUE(FilesIn(env, "d").empty());
  }
  testsupport::MemoryEnv env;
  EXPECT_EQ(px::CreateTable(env, "d/t.dbf", KeyedOnText("ascii")).code(),
            StatusCode::kInvalidValue);
}

// A file of the table under any spelling of its name stops the creation
// before anything is written, and stays as it was.
TEST(TableCreatorTest, ExistingFilesAreNeverOverwritten) {
  for (const char* existing : {"t.db", "T.DB", "t.PX", "T.val", "t.Mb"}) {
    SCOPED_TRACE(existing);
    testsupport::MemoryEnv env;
    const std::vector<uint8_t> old = {'a', 'l', 't'};
    env.SetFile(std::string("d/") + existing, old);
    const px::Status status = Create(env, "d/t.db", KeyedOnText("DBWINUS0"), 20);
    EXPECT_EQ(status.code(), StatusCode::kIoError);
    EXPECT_NE(status.message().find(existing), std::string::npos) << status.message();
    EXPECT_EQ(FilesIn(env, "d"), std::vector<std::string>{existing});
    EXPECT_EQ(env.FileBytes(std::string("d/") + existing), old);
  }
}

// Every file operation of a creation may fail or be the last before a crash;
// either way no file of the table remains.
TEST(TableCreatorTest, AFailureAtAnyOperationLeavesNoFile) {
  const TableSpec t = KeyedOnText("DBWINUS0");  // .DB, .PX, .VAL and .MB
  const uint64_t rows = 100;                    // 6 data blocks
  int operations = 0;
  {
    testsupport::MemoryEnv memory;
    testsupport::FaultInjectingEnv env(memory);
    ASSERT_TRUE(Create(env, "d/t.db", t, rows).ok());
    operations = env.operations();
    EXPECT_EQ(FilesIn(memory, "d").size(), 4u);
  }
  ASSERT_GT(operations, 15);
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE(n);
    {
      testsupport::MemoryEnv memory;
      testsupport::FaultInjectingEnv env(memory);
      env.FailAt(n, StatusCode::kDiskFull);
      const px::Status status = Create(env, "d/t.db", t, rows);
      EXPECT_EQ(status.code(), StatusCode::kDiskFull);
      EXPECT_TRUE(FilesIn(memory, "d").empty());
    }
    {
      testsupport::MemoryEnv memory;
      testsupport::FaultInjectingEnv env(memory);
      env.CrashAt(n);
      EXPECT_FALSE(Create(env, "d/t.db", t, rows).ok());
      env.Restart();
      EXPECT_TRUE(FilesIn(memory, "d").empty());
    }
  }
}

// A creator killed at any operation (everything it did so far stays, it
// cleans nothing up) leaves no table or a whole one; the next create
// recognises the leftovers and replaces them.
TEST(TableCreatorTest, AKilledCreateLeavesNoTableOrAWholeOneAndIsReplacedByTheNext) {
  const TableSpec t = KeyedOnText("DBWINUS0");  // .DB, .PX, .VAL and .MB
  const uint64_t rows = 100;
  int operations = 0;
  {
    testsupport::MemoryEnv memory;
    testsupport::FaultInjectingEnv env(memory);
    ASSERT_TRUE(Create(env, "d/t.db", t, rows).ok());
    operations = env.operations();
  }
  int whole = 0;
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE(n);
    testsupport::MemoryEnv memory;
    {
      testsupport::FaultInjectingEnv killed(memory);
      killed.CrashAt(n);
      (void)Create(killed, "d/t.db", t, rows);
    }
    if (memory.Exists("d/t.db")) {
      ++whole;
      EXPECT_EQ(FilesIn(memory, "d").size(), 4u);
      EXPECT_EQ(writetest::Findings(memory, "d/t.db"), "");
      EXPECT_EQ(writetest::ReadRows(memory, "d/t.db").size(), rows);
      EXPECT_EQ(Create(memory, "d/t.db", t, rows).code(), StatusCode::kIoError);
    } else {
      ASSERT_TRUE(Create(memory, "d/t.db", t, rows).ok());
      EXPECT_EQ(FilesIn(memory, "d").size(), 4u);
      EXPECT_EQ(writetest::Findings(memory, "d/t.db"), "");
    }
  }
  EXPECT_GE(whole, 1) << "no kill came after the table was in place";
}

TEST(TableCreatorTest, ACreateAtWorkIsNotTakenForLeftovers) {
  const TableSpec t = KeyedOnText("DBWINUS0");
  testsupport::MemoryEnv memory;
  // A creator at work holds its temporary .db locked.
  auto temporary = memory.Open("d/t.db.entsteht", px::OpenMode::kCreateExclusive);
  ASSERT_TRUE(temporary.ok());
  ASSERT_TRUE(temporary.value()->Lock(px::NewTableFiles::kCreatingLockOffset, 1,
                                      px::LockKind::kExclusive).ok());
  EXPECT_EQ(Create(memory, "d/t.db", t, 10).code(), StatusCode::kLocked);
  EXPECT_TRUE(memory.Exists("d/t.db.entsteht"));
  temporary.value().reset();
  EXPECT_TRUE(Create(memory, "d/t.db", t, 10).ok());
  EXPECT_FALSE(memory.Exists("d/t.db.entsteht"));
}

}  // namespace
