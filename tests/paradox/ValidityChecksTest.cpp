// The .VAL codec: every real file and every file we create decodes and
// encodes to its own bytes, each part of an entry survives the trip, and the
// reader reports the damage a reader going through the file meets first.

#include "platform/paradox/format/ValidityChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldDescriptor;
using px::FieldType;
using px::FieldValue;
using px::ValidityChecksFile;
using Bytes = std::vector<uint8_t>;

// Decode needs the table's fields to read a .val, so the round-trip tests parse the .db that
// belongs to it first.
px::StatusOr<px::TableHeader> HeaderOf(const Bytes& db, const std::string& path) {
  return px::TableHeader::Parse(db, db.size(), path);
}

TEST(ValidityChecksFileTest, EveryCorpusFileEncodesToItsOwnBytes) {
  SKIP_WITHOUT_CORPUS();
  // The counters show afterwards that the corpus held enough files and both layouts, which a loop
  // of equal comparisons alone cannot tell.
  size_t files = 0;
  size_t with_footer = 0;
  size_t with_bytes_between = 0;
  for (const fs::path& val : testsupport::CorpusFiles(".val")) {
    SCOPED_TRACE(val.string());
    const fs::path db = testsupport::TableBeside(val);
    // A .val without its table ends the whole test, because there would be no fields to decode it
    // by.
    ASSERT_FALSE(db.empty());
    auto header = HeaderOf(testsupport::ReadDiskFile(db), db.string());
    ASSERT_TRUE(header.ok()) << header.status().message();
    const Bytes bytes = testsupport::ReadDiskFile(val);
    ValidityChecksFile file;
    const px::Status decoded = ValidityChecksFile::Decode(bytes, header->fields, &file);
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    // Comparing whole files means that a byte which Decode drops or Encode changes fails here,
    // even one that no member describes.
    EXPECT_EQ(file.Encode(), bytes);
    ++files;
    // The negated bool adds 0 or 1, so each file counts at most once per layout.
    with_footer += !file.footer.empty();
    with_bytes_between += !file.between.empty();
  }
  // With an empty or nearly empty corpus the loop would compare little or nothing and still pass.
  EXPECT_GE(files, 30u);
  // Both layouts: level 3 files end after their entries, later ones with a
  // footer, some with referential integrity before it.
  EXPECT_GT(with_footer, 0u);
  // Strictly fewer than all files: at least one must end without a footer.
  EXPECT_LT(with_footer, files);
  EXPECT_GT(with_bytes_between, 0u);
}

// A null default_value, written {} in the cases, means that the field has no default. Types other
// than Alpha are given size 0 here.
px::FieldDefinition Field(std::string name, FieldType type, uint8_t size, bool required,
                          FieldValue default_value) {
  return {std::move(name), type, size, required, std::move(default_value)};
}

TEST(ValidityChecksFileTest, EveryFileWeCreateEncodesToItsOwnBytes) {
  struct Case {
    const char* name;
    px::TableLevel level;
    std::vector<px::FieldDefinition> fields;
  };
  const Case cases[] = {
      {"level 4, required only",
       px::TableLevel::k4,
       {Field("Name", FieldType::kAlpha, 20, true, {}),
        Field("Zahl", FieldType::kShort, 0, false, {})}},
      {"level 5, defaults only",
       px::TableLevel::k5,
       {Field("Name", FieldType::kAlpha, 20, false, FieldValue::Text("Muster")),
        Field("Wert", FieldType::kNumber, 0, false, FieldValue::Double(2.25))}},
      {"level 7, both and a field without checks between",
       px::TableLevel::k7,
       {Field("Name", FieldType::kAlpha, 40, true, FieldValue::Text("Äpfel")),
        Field("Frei", FieldType::kLong, 0, false, {}),
        Field("Ok", FieldType::kLogical, 0, true, FieldValue::Logical(true))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MemoryEnv env;
    px::TableSpec spec;
    spec.level = c.level;
    spec.language_driver = "ANSIINTL";
    spec.fields = c.fields;
    spec.key_field_count = 1;
    spec.update_time = 0x5F175F02;
    // Ends the input at the first call, so the table is created without records. Next is private
    // in this class, yet callable through px::RecordSource, because access is checked against the
    // type used for the call.
    class NoRecords : public px::RecordSource {
      px::StatusOr<bool> Next(std::vector<FieldValue>*) override { return false; }
    } none;
    const px::Status created = px::CreateTable(env, "/t/neu.db", spec, &none);
    ASSERT_TRUE(created.ok()) << created.message();
    // A .val that was not written becomes an empty buffer, so the test goes on to its own checks
    // instead of reading an absent value.
    const Bytes bytes = env.FileBytes("/t/neu.val").value_or(Bytes{});
    auto header = HeaderOf(env.FileBytes("/t/neu.db").value_or(Bytes{}), "/t/neu.db");
    ASSERT_TRUE(header.ok()) << header.status().message();
    ValidityChecksFile file;
    const px::Status decoded = ValidityChecksFile::Decode(bytes, header->fields, &file);
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(file.Encode(), bytes);
    // Counts the fields that need an entry: required, or with a default. In the level 7 case Name
    // and Ok count and Frei does not, so three fields give two entries.
    size_t with_checks = 0;
    for (const px::FieldDefinition& f : c.fields)
      with_checks += f.required || !f.default_value.is_null();
    EXPECT_EQ(file.entries.size(), with_checks);
    // The creator writes a footer at each of the three levels tried here, 4, 5 and 7, unlike some
    // corpus files.
    EXPECT_FALSE(file.footer.empty());
  }
}

// A level 7 table of an Alpha and a Number field.
std::vector<FieldDescriptor> TwoFields() {
  // The offsets must follow the lengths: Name takes bytes 0 to 9 of a record, so Wert starts at
  // 10. field_number counts from 1, whereas an entry's field counts from 0.
  FieldDescriptor name;
  name.type = FieldType::kAlpha;
  name.size_byte = 10;
  name.length = 10;
  name.raw_name = "Name";
  name.field_number = 1;
  FieldDescriptor number;
  number.type = FieldType::kNumber;
  number.size_byte = 8;
  number.length = 8;
  number.offset = 10;
  number.raw_name = "Wert";
  number.field_number = 2;
  return {name, number};
}

// Fills each optional part, so that a test can take any one away and still have the others around
// it. The three values are ten bytes long, the width of the Alpha field, with zeros after the
// text.
ValidityChecksFile::Entry EveryPart() {
  ValidityChecksFile::Entry entry;
  entry.field = 0;
  entry.required = ValidityChecksFile::RequiredFlag(0x0C);
  entry.lookup.emplace();
  entry.lookup->fill(0);
  const std::string lookup = "ORTE.DB";
  std::copy(lookup.begin(), lookup.end(), entry.lookup->begin());
  // The last byte is set so that a codec which keeps only the name at the front and zeros the rest
  // is caught.
  entry.lookup->back() = 0x42;  // a byte of the lookup's details
  entry.minimum = Bytes{'A', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  entry.maximum = Bytes{'Z', 'z', 0, 0, 0, 0, 0, 0, 0, 0};
  entry.default_value = Bytes{'M', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  entry.picture = "&*?";
  return entry;
}

ValidityChecksFile NewFile() {
  const std::vector<FieldDescriptor> fields = TwoFields();
  ValidityChecksFile file;
  // The same number as change_count2 in the damage test's header, so the two counts agree there
  // and the damage reported is the one the case made.
  file.change_count = 7;
  file.version = 0x0C;
  file.high_field_id = 3;
  file.entries.push_back(EveryPart());
  // An entry with a single part checks that the absent ones stay absent, and that reading goes on
  // correctly after the full entry before it.
  ValidityChecksFile::Entry picture_only;
  picture_only.field = 1;
  picture_only.picture = "#.##";
  file.entries.push_back(picture_only);
  file.between = {1, 2, 3};
  // Built from the same fields and version as the rest of the file, so that these parts agree with
  // each other.
  file.footer = ValidityChecksFile::FooterFor(fields, 1, "t.db", file.version);
  return file;
}

// Compares part by part, so a failure names the part that was lost. An empty optional equals only
// another empty one, which also catches a part that appears from nowhere.
void ExpectSameParts(const ValidityChecksFile::Entry& got, const ValidityChecksFile::Entry& want) {
  EXPECT_EQ(got.field, want.field);
  EXPECT_EQ(got.required, want.required);
  EXPECT_EQ(got.lookup, want.lookup);
  EXPECT_EQ(got.minimum, want.minimum);
  EXPECT_EQ(got.maximum, want.maximum);
  EXPECT_EQ(got.default_value, want.default_value);
  EXPECT_EQ(got.picture, want.picture);
}

TEST(ValidityChecksFileTest, EveryPartOfAnEntrySurvivesEncodingAndDecoding) {
  const ValidityChecksFile written = NewFile();
  const Bytes bytes = written.Encode();
  ValidityChecksFile read;
  ASSERT_TRUE(ValidityChecksFile::Decode(bytes, TwoFields(), &read).ok());
  // Must stop the test on a mismatch, because the loop below indexes both vectors by the same i.
  ASSERT_EQ(read.entries.size(), written.entries.size());
  for (size_t i = 0; i < written.entries.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameParts(read.entries[i], written.entries[i]);
  }
  EXPECT_EQ(read.between, written.between);
  EXPECT_EQ(read.footer, written.footer);
  // Also covers what is not compared above, such as change_count, version and high_field_id: if
  // decoding lost one of them, the bytes would differ.
  EXPECT_EQ(read.Encode(), bytes);
}

// A part taken from a decoded entry must not leave its pointer behind: the
// next reader would take the following bytes for it.
TEST(ValidityChecksFileTest, APartTakenAwayIsGoneForTheNextReader) {
  using Part = void (*)(ValidityChecksFile::Entry*);
  const std::pair<const char*, Part> cases[] = {
      {"lookup", [](ValidityChecksFile::Entry* e) { e->lookup.reset(); }},
      {"minimum", [](ValidityChecksFile::Entry* e) { e->minimum.reset(); }},
      {"maximum", [](ValidityChecksFile::Entry* e) { e->maximum.reset(); }},
      {"default", [](ValidityChecksFile::Entry* e) { e->default_value.reset(); }},
      {"picture", [](ValidityChecksFile::Entry* e) { e->picture.reset(); }},
  };
  for (const auto& [name, take_away] : cases) {
    SCOPED_TRACE(name);
    ValidityChecksFile file;
    // The entry has to come from Decode, not straight from NewFile, because only a decoded one can
    // carry pointers read from a file.
    ASSERT_TRUE(ValidityChecksFile::Decode(NewFile().Encode(), TwoFields(), &file).ok());
    take_away(&file.entries[0]);
    // Copied after the part is gone, so the comparison expects exactly that part to be absent and
    // the others unchanged.
    ValidityChecksFile::Entry want = file.entries[0];
    ValidityChecksFile again;
    ASSERT_TRUE(ValidityChecksFile::Decode(file.Encode(), TwoFields(), &again).ok());
    ASSERT_EQ(again.entries.size(), 2u);
    ExpectSameParts(again.entries[0], want);
    // The second entry lies behind the shortened one, so a wrong length for the first would garble
    // this picture.
    EXPECT_EQ(again.entries[1].picture, "#.##");
  }
}

// Leaves one entry, of the Number field, whose picture ends the file and
// follows `maximum`.
void EndWithPictureAfter(Bytes maximum, ValidityChecksFile* file) {
  // The braced list copies the entry before the vector gives up its old elements, so assigning
  // from the vector's own element works.
  file->entries = {file->entries[1]};
  file->entries[0].maximum = std::move(maximum);
  // Whatever followed the entries would lose the last byte in place of the picture, and the cut
  // would no longer hit the entry's own end.
  file->between.clear();
  file->footer.clear();
}

// When two things are wrong, the expected message is that of the one met first. The cases come in
// pairs: the same later damage, once with an undecodable value before it and once without.
TEST(ValidityChecksTest, ReportsTheDamageAReaderGoingThroughTheFileMeetsFirst) {
  px::TableHeader db;
  db.fields = TwoFields();
  db.change_count2 = 7;
  const px::CodePage& code_page = px::CodePage::ForNumberOrFallback(1252);
  const px::RecordCodec codec(db.fields, {"Name", "Wert"}, code_page, "t.db", nullptr);

  using Damage = void (*)(ValidityChecksFile*);
  struct Case {
    const char* name;
    Damage damage;
    bool cut_last_byte;  // the file loses its last byte
    std::string message;
  };
  const Case cases[] = {
      {"an undecodable value before the end of its own entry",
       [](ValidityChecksFile* f) { EndWithPictureAfter(Bytes(8, 0xFF), f); }, true, "Eintrag 1: "},
      {"the entry's own end first when its values decode",
       [](ValidityChecksFile* f) { EndWithPictureAfter(Bytes(8, 0), f); }, true,
       "Eintrag 1: Eingabemaske endet nicht"},
      {"an undecodable value before a later entry's unknown field",
       [](ValidityChecksFile* f) {
         // Eight bytes of 0xFF, the width of the Number field, are rejected as not a finite
         // number, while eight zero bytes in the second case raise no complaint.
         f->entries[1].minimum = Bytes(8, 0xFF);
         f->entries[1].picture.reset();
         ValidityChecksFile::Entry unknown;
         unknown.field = 9;
         f->entries.push_back(unknown);
       },
       false, "Eintrag 2: "},
      {"a later entry's unknown field when the earlier ones decode",
       [](ValidityChecksFile* f) {
         ValidityChecksFile::Entry unknown;
         // Fields count from 0 in an entry and from 1 in the message, so 9 is reported as "Feld
         // 10". Pushed behind the two entries of NewFile, this one is "Eintrag 3".
         unknown.field = 9;
         f->entries.push_back(unknown);
       },
       false, "Eintrag 3 nennt das unbekannte Feld 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidityChecksFile file = NewFile();
    c.damage(&file);
    Bytes bytes = file.Encode();
    // The cut is made in the encoded bytes because Encode writes complete entries; a picture
    // without its end cannot be expressed in the struct.
    if (c.cut_last_byte) bytes.pop_back();
    auto parsed = px::ValidityChecks::Parse(bytes, db, codec, code_page, "t.val");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().code(), px::StatusCode::kCorrupt);
    const std::string& message = parsed.status().message();
    EXPECT_NE(message.find("'t.val' sind beschädigt: " + c.message), std::string::npos) << message;
    // An expected message that ends in a space leaves the cause open, and the cause must then be
    // the value. "Eintrag 1: " therefore requires this phrase, while "Eintrag 1: Eingabemaske
    // endet nicht" forbids it.
    const bool names_the_value = message.find("keine endliche Zahl") != std::string::npos;
    EXPECT_EQ(names_the_value, c.message.back() == ' ') << message;
  }
}

}  // namespace
