/*
 * Builds small Paradox tables of label types for tests and reads them back. A spec function fixes
 * the field list, LabelValues turns each label into a row, and CreateLabelTable sorts the labels
 * and has the engine pull the rows from a source while it writes the file. NamesInFile opens such
 * a file again to show what was stored. Rows carry no field names, so the order of values in
 * LabelValues must stay in step with the order of fields in the spec.
 */
#include "tests/support/LabelTableFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CodePage.h"
#include "platform/paradox/text/SortOrder.h"

namespace testsupport {
namespace {

using px::FieldType;
using px::FieldValue;

px::FieldDefinition Field(const char* name, FieldType type, uint8_t size = 0) {
  px::FieldDefinition f;
  f.name = name;
  f.type = type;
  f.size = size;
  return f;
}

FieldValue Int(const std::optional<int>& v) {
  return v ? FieldValue::Integer(*v) : FieldValue::Null();
}

// Hands out its rows one at a time; once they are used up, a further Next returns false and leaves
// *values as it was.
class VectorSource : public px::RecordSource {
 public:
  explicit VectorSource(std::vector<std::vector<FieldValue>> rows) : rows_(std::move(rows)) {}
  px::StatusOr<bool> Next(std::vector<FieldValue>* values) override {
    if (next_ == rows_.size()) return false;
    *values = rows_[next_++];
    return true;
  }

 private:
  std::vector<std::vector<FieldValue>> rows_;
  size_t next_ = 0;
};

}  // namespace

px::TableSpec LabelTableSpec(const std::string& driver) {
  px::TableSpec spec;
  spec.level = px::TableLevel::k7;
  spec.block_size_kib = 2;
  spec.language_driver = driver;
  // Name has to stay first: the key is made of the leading fields, and NamesInFile reads value 0.
  px::FieldDefinition name = Field("Name", FieldType::kAlpha, 30);
  name.required = true;
  spec.fields = {name,
                 Field("SpaltenAnz", FieldType::kShort),
                 Field("ZeilenAnz", FieldType::kShort),
                 Field("RandL", FieldType::kLong),
                 Field("RandO", FieldType::kLong),
                 Field("Breite", FieldType::kLong),
                 Field("Hoehe", FieldType::kLong),
                 Field("Ax", FieldType::kLong),
                 Field("Ay", FieldType::kLong),
                 Field("Quer", FieldType::kLogical),
                 Field("MaxFAnz", FieldType::kShort),
                 Field("Drucktyp", FieldType::kShort)};
  spec.key_field_count = 1;
  return spec;
}

px::TableSpec TargetLabelTableSpec(const std::string& driver) {
  px::TableSpec spec = LabelTableSpec(driver);
  px::FieldDefinition paper = Field("Papierformat", FieldType::kAlpha, 20);
  // Only the spec carries this default; LabelValues does not put it into a row.
  paper.default_value = FieldValue::Text("A4");
  spec.fields.push_back(paper);
  spec.fields.push_back(Field("Randlos", FieldType::kLogical));
  return spec;
}

std::vector<FieldValue> LabelValues(const LabelType& l, size_t field_count) {
  std::vector<FieldValue> v = {FieldValue::Text(l.name),
                               Int(l.columns),
                               Int(l.rows),
                               Int(l.left),
                               Int(l.top),
                               Int(l.width),
                               Int(l.height),
                               Int(l.ax),
                               Int(l.ay),
                               l.landscape ? FieldValue::Logical(*l.landscape) : FieldValue::Null(),
                               Int(l.max_count),
                               Int(l.print_type)};
  // A label supplies 12 values. For the 14 fields of the target spec two default-constructed
  // values are appended; a count below 12 would cut off the last ones.
  v.resize(field_count);
  return v;
}

void CreateLabelTable(const std::string& path, const px::TableSpec& spec,
                      std::vector<LabelType> labels) {
  const px::SortOrder& order = px::SortOrder::ForName(spec.language_driver);
  const px::CodePage& code_page = px::CodePage::ForNumberOrFallback(order.code_page());
  // Names are compared as bytes of the driver's code page, which is what the sort order belongs
  // to. A name that cannot be converted is compared by its UTF-8 bytes instead.
  std::sort(labels.begin(), labels.end(), [&](const LabelType& a, const LabelType& b) {
    return order.Less(code_page.FromUtf8(a.name).value_or(a.name),
                      code_page.FromUtf8(b.name).value_or(b.name));
  });
  std::vector<std::vector<FieldValue>> rows;
  for (const LabelType& l : labels) rows.push_back(LabelValues(l, spec.fields.size()));
  VectorSource source(std::move(rows));
  px::Status status = px::CreateTable(*px::Env::Default(), path, spec, &source);
  ASSERT_TRUE(status.ok()) << status.message();
}

std::vector<std::string> NumberedLabels(int count) {
  // 5 labels get two digits, 100 labels get three ("Etikett 001"). The zero padding makes text
  // order equal number order; without it "10" would sort before "9".
  const int digits = std::max(2, static_cast<int>(std::to_string(count).size()));
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Etikett %0*d", digits, i);
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> NamesInFile(const std::string& path) {
  std::vector<std::string> names;
  auto table = px::Table::Open(*px::Env::Default(), path, {});
  EXPECT_TRUE(table.ok()) << table.status().message();
  // EXPECT_TRUE does not leave the function, so a failed open has to return before the table is
  // dereferenced.
  if (!table.ok()) return names;
  for (uint64_t i = 0; i < (*table)->RecordCount(); ++i) {
    std::vector<FieldValue> values;
    EXPECT_TRUE((*table)->ReadValues(i, &values).ok());
    names.push_back(values.at(0).is_null() ? "" : values.at(0).text());
  }
  return names;
}

void MakeReadOnly(const std::string& db_path) {
  namespace fs = std::filesystem;
  fs::path db(db_path);
  for (const auto& entry : fs::directory_iterator(db.parent_path())) {
    // Companion files share the table's stem and differ in extension, so comparing stems catches
    // them along with the .db itself.
    if (entry.path().stem() == db.stem()) {
      fs::permissions(entry.path(),
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
}

}  // namespace testsupport
