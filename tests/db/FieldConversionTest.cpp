#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/db/TTable.h"
#include "platform/paradox/create/TableCreator.h"
#include "tests/support/TestPaths.h"

namespace {

px::FieldDefinition Field(const std::string& name, px::FieldType type, uint8_t size = 0) {
  px::FieldDefinition field;
  field.name = name;
  field.type = type;
  field.size = size;
  return field;
}

// One field of every kind a value goes through its own conversion for.
class FieldConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    px::TableSpec spec;
    spec.fields = {Field("Name", px::FieldType::kAlpha, 10),
                   Field("Anzahl", px::FieldType::kShort),
                   Field("Menge", px::FieldType::kLong),
                   Field("Ja", px::FieldType::kLogical),
                   Field("Zahl", px::FieldType::kNumber),
                   Field("Betrag", px::FieldType::kBcd, 2),
                   Field("Tag", px::FieldType::kDate),
                   Field("Zeit", px::FieldType::kTime),
                   Field("Stempel", px::FieldType::kTimestamp),
                   Field("Daten", px::FieldType::kBytes, 4)};
    spec.key_field_count = 1;
    const std::string path = (dir_ / "werte.db").string();
    ASSERT_TRUE(px::CreateTable(*px::Env::Default(), path, spec).ok());
    table_.SetTableName(path);
    table_.Open();
  }

  // The value as the field shows it after the conversion; nullopt where the
  // conversion refuses.
  std::optional<std::string> Converted(const std::string& field, const Variant& value) {
    px::FieldValue out;
    if (!table_.FieldByName(field)->TryConvert(value, &out)) return std::nullopt;
    return TField::ValueText(out);
  }

  testsupport::TempDir dir_;
  TTable table_{"Werte"};
};

TEST_F(FieldConversionTest, EveryFieldTypeTakesWhatItCanHoldAndRefusesTheRest) {
  struct Case {
    const char* field;
    Variant value;
    std::optional<std::string> shown;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"Name", "Etikett 12345", "Etikett 12"},  // cut to the field's size
      {"Name", "", ""},                         // empty text is a blank field
      {"Name", 12, "12"},
      {"Anzahl", "-32768", "-32768"},
      {"Anzahl", 32768, std::nullopt},
      {"Anzahl", 2.5, "2"},  // halves go to the even neighbour
      {"Anzahl", 3.5, "4"},
      {"Anzahl", "1e3", "1000"},
      {"Anzahl", true, "-1"},
      {"Anzahl", "zwölf", std::nullopt},
      {"Menge", 2147483648.0, std::nullopt},
      {"Menge", 1e30, std::nullopt},
      {"Ja", "TRUE", "True"},
      {"Ja", "false", "False"},
      {"Ja", "0", "False"},
      {"Ja", 2.5, "True"},
      {"Ja", "nein", std::nullopt},
      {"Zahl", " 2,5 ", "2.5"},  // the German decimal comma
      {"Zahl", true, "-1"},
      {"Zahl", "abc", std::nullopt},
      {"Betrag", 3.14159, "3.14"},
      {"Betrag", "2,5", "2.50"},
      // Date and time come as days since 30.12.1899, never as text.
      {"Tag", 45000.75, "15.03.2023"},
      {"Tag", -0.5, "29.12.1899"},  // whole days round down, not toward zero
      {"Tag", "15.03.2023", std::nullopt},
      {"Zeit", 45000.75, "18:00:00"},  // the time of day only
      {"Zeit", -0.25, "18:00:00"},
      {"Zeit", "12:00", std::nullopt},
      {"Stempel", 45000.5, "15.03.2023 12:00:00"},
      {"Daten", "ab", "ab"},
      {"Daten", 12, "12"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Converted(cases[i].field, cases[i].value), cases[i].shown)
        << "case " << i << ", field " << cases[i].field;
  }
  // Null stays null for every type.
  for (const char* field : {"Name", "Anzahl", "Ja", "Zahl", "Betrag", "Tag", "Daten"}) {
    EXPECT_EQ(Converted(field, Variant::Null()), "") << field;
  }
}

// A timestamp counts the same days a date does: what is set is what the
// field shows and gives back, after the post as before it.
TEST_F(FieldConversionTest, TimestampsCountTheDaysAsDatesDo) {
  table_.Append();
  table_.FieldByName("Name")->SetAsVariant("a");
  table_.FieldByName("Tag")->SetAsVariant(45000.0);
  table_.FieldByName("Stempel")->SetAsVariant(45000.5);
  table_.Post();
  table_.Close();
  table_.Open();
  EXPECT_EQ(table_.FieldByName("Tag")->AsString(), "15.03.2023");
  EXPECT_EQ(table_.FieldByName("Stempel")->AsString(), "15.03.2023 12:00:00");
  EXPECT_EQ(table_.FieldByName("Stempel")->AsVariant(), Variant(45000.5));
}

}  // namespace
