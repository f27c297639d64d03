// Every table of the shared corpus must open with our engine, and its records
// must read as pxlib (an independent reader) reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/support/PxlibReader.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldType;
using px::FieldValue;
using px::StatusCode;
using testsupport::PxlibValue;

// Text as pxlib's bytes say, converted by iconv rather than by our code page
// tables; bytes iconv refuses (undefined in the code page) are compared raw.
void ExpectSameText(const px::CodePage& code_page, const std::string& ours,
                    const std::string& pxlib_bytes, const std::string& where) {
  const std::string charset =
      code_page.supported() ? "CP" + std::to_string(code_page.number()) : "LATIN1";
  if (auto converted = testsupport::IconvToUtf8(pxlib_bytes, charset)) {
    EXPECT_EQ(ours, *converted) << where;
  } else {
    EXPECT_EQ(code_page.FromUtf8(ours), pxlib_bytes) << where;
  }
}

// Compares one of our values with pxlib's. pxlib 0.6.8 reports blank Number,
// Currency and Timestamp fields as 0.0 and, on 64-bit Debian, some blank
// Date/Long/Time fields as -2147483648 instead of null, so a null of ours
// accepts those; a value of ours must always match exactly.
void ExpectSameValue(const px::Table& table, size_t field, const px::Record& record,
                     const FieldValue& ours, const PxlibValue& theirs, const std::string& where) {
  const FieldType type = table.fields()[field].type;
  switch (type) {
    case FieldType::kAlpha:
      if (ours.is_null()) {
        EXPECT_TRUE(theirs.is_null || theirs.bytes.empty()) << where;
      } else {
        ASSERT_FALSE(theirs.is_null) << where;
        ExpectSameText(table.code_page(), ours.text(), theirs.bytes, where);
      }
      return;
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoIncrement:
    case FieldType::kDate:
    case FieldType::kTime:
      if (ours.is_null()) {
        EXPECT_TRUE(theirs.is_null || theirs.integer == INT32_MIN || theirs.integer == 0) << where;
      } else {
        ASSERT_FALSE(theirs.is_null) << where;
        EXPECT_EQ(ours.integer(), theirs.integer) << where;
      }
      return;
    case FieldType::kLogical:
      if (ours.is_null()) {
        EXPECT_TRUE(theirs.is_null) << where;
      } else {
        ASSERT_FALSE(theirs.is_null) << where;
        EXPECT_EQ(ours.logical() ? 1 : 0, theirs.integer) << where;
      }
      return;
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      if (ours.is_null()) {
        EXPECT_TRUE(theirs.is_null || theirs.number == 0.0) << where;
      } else {
        ASSERT_FALSE(theirs.is_null) << where;
        EXPECT_EQ(ours.number(), theirs.number) << where;
      }
      return;
    case FieldType::kBcd:
      // A blank BCD field keeps its decimals in byte 0 without the "set" bit;
      // pxlib decodes it as digits all the same, so a null of ours accepts
      // whatever pxlib says.
      if (!ours.is_null()) {
        // pxlib writes "1." for a value without decimals and prints digit
        // nibbles above 9 as ':'..'?'; numerically the texts must agree.
        ASSERT_FALSE(theirs.is_null) << where;
        const double a = std::strtod(ours.bcd().c_str(), nullptr);
        const double b = std::strtod(theirs.bytes.c_str(), nullptr);
        EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(b))) << where << " " << ours.bcd();
      }
      return;
    case FieldType::kBytes:
      if (ours.is_null()) {
        EXPECT_TRUE(theirs.is_null) << where;
      } else {
        ASSERT_FALSE(theirs.is_null) << where;
        EXPECT_EQ(std::string(ours.bytes().begin(), ours.bytes().end()), theirs.bytes) << where;
      }
      return;
    case FieldType::kMemo:
    case FieldType::kFormattedMemo:
    case FieldType::kBlob:
    case FieldType::kOle:
    case FieldType::kGraphic: {
      // pxlib can only give what the record's leader holds (see PxlibReader).
      const auto& f = table.header().fields[field];
      const auto ref = px::RecordCodec::ReadBlobReference(
          f, std::span<const uint8_t>(record.bytes).subspan(f.offset, f.length));
      const bool in_leader = ref.length <= f.length - px::BlobReference::kSize;
      if (ours.is_null()) {
        EXPECT_TRUE(theirs.is_null || theirs.bytes.empty()) << where;
      } else if (in_leader) {
        ASSERT_FALSE(theirs.is_null) << where;
        if (px::IsTextBlobType(type)) {
          ExpectSameText(table.code_page(), ours.text(), theirs.bytes, where);
        } else {
          EXPECT_EQ(std::string(ours.bytes().begin(), ours.bytes().end()), theirs.bytes) << where;
        }
      }
      return;
    }
  }
}

TEST(CorpusOracleTest, EveryTableOpensAndReadsAsPxlibReadsIt) {
  SKIP_WITHOUT_CORPUS();
  const auto tables = testsupport::CorpusFiles(".db");
  ASSERT_GT(tables.size(), 150u);
  int compared = 0;
  for (const fs::path& path : tables) {
    SCOPED_TRACE(path.string());
    auto opened = px::Table::Open(*px::Env::Default(), path.string(), {});
    if (!opened.ok() && opened.status().code() == StatusCode::kPasswordRequired) continue;
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    px::Table& table = *opened.value();

    std::string error;
    auto oracle = testsupport::ReadWithPxlib(path.string(), &error);
    ASSERT_TRUE(oracle.has_value()) << error;
    ASSERT_EQ(table.RecordCount(), oracle->records.size());
    ASSERT_EQ(table.fields().size(), oracle->field_types.size());
    for (size_t i = 0; i < table.fields().size(); ++i) {
      EXPECT_EQ(static_cast<int>(table.fields()[i].type), oracle->field_types[i]);
      ExpectSameText(table.code_page(), table.fields()[i].name, oracle->field_names[i],
                     "field name " + std::to_string(i));
    }
    for (uint64_t r = 0; r < table.RecordCount(); ++r) {
      px::Record record;
      ASSERT_TRUE(table.ReadRecord(r, &record).ok());
      for (size_t i = 0; i < table.fields().size(); ++i) {
        const std::string where =
            "record " + std::to_string(r) + " field " + table.fields()[i].name;
        auto value = table.Value(record, i);
        if (!value.ok() && px::IsBlobType(table.fields()[i].type) &&
            table.companions().blobs.empty()) {
          // The corpus lacks some .MB files (MEMBRE.DB): the value is out of
          // reach, and the error must say so.
          EXPECT_EQ(value.status().code(), StatusCode::kFileNotFound) << where;
          continue;
        }
        ASSERT_TRUE(value.ok()) << where << ": " << value.status().message();
        ExpectSameValue(table, i, record, value.value(), oracle->records[r][i], where);
        if (HasFatalFailure()) return;
      }
    }
    ++compared;
  }
  EXPECT_GT(compared, 150);
}

TEST(CorpusOracleTest, FilesTheManifestCallsNoTablesAreRefusedClearly) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name :
       {"onyx/onyx-modules/jade/instrument-parent/interface-gripstrength-jtech/src/test/resources/"
        "db/ZTrackerSL.PX",                                    // a text log
        "paradoxReader/src/test/resources/HERCULES.TV",        // a table view
        "paradoxdriver/src/test/resources/db/CUSTOMER.PX"}) {  // an index
    const std::string path = (testsupport::CorpusDir() / name).string();
    auto opened = px::Table::Open(*px::Env::Default(), path, {});
    ASSERT_FALSE(opened.ok()) << name;
    EXPECT_EQ(opened.status().code(), StatusCode::kNotATable) << name;
    EXPECT_NE(opened.status().message().find(path), std::string::npos);
  }
}

}  // namespace
