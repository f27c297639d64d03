// CSV rows read through a buffer: a row read across the end of one buffer
// and the start of the next comes out as any other, whatever character the
// buffer ends at (in a doubled quote, between CR and LF, in a quoted line
// break), and the lines counted stay those of the file.

#include "tools/pxtool/CsvReader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using pxtool::CsvRow;
using pxtool::CsvRowReader;

TEST(CsvReaderTest, RowsAcrossTheBufferComeOutWhole) {
  // Rows that use every rule, with their lines.
  const std::string tricky =
      "\"Avery \"\"L7163\"\", breit\",\"zwei\r\nZeilen\",,x\r\n"
      "\"\"\"\",plain,\"\"\n"
      "last,\"a\"\"\"\r\n";
  const std::vector<std::vector<std::string>> expected = {
      {"Avery \"L7163\", breit", "zwei\r\nZeilen", "", "x"},
      {"\"", "plain", ""},
      {"last", "a\""}};
  const size_t lines[] = {2, 4, 5};
  const size_t buffer = CsvRowReader::kBufferBytes;
  for (size_t shift = 0; shift <= tricky.size() + 1; ++shift) {
    SCOPED_TRACE("the buffer ends " + std::to_string(shift) + " bytes into the rows");
    // A filler row of one field that fills the buffer up to `shift` bytes
    // before its end.
    const std::string filler(buffer - shift - 1, 'f');
    std::istringstream in(filler + "\n" + tricky);
    CsvRowReader reader(in);
    CsvRow row;
    std::string why;
    ASSERT_TRUE(reader.Next(&row, &why)) << why;
    EXPECT_EQ(row.fields, std::vector<std::string>{filler});
    for (size_t r = 0; r < expected.size(); ++r) {
      ASSERT_TRUE(reader.Next(&row, &why)) << why;
      EXPECT_EQ(row.fields, expected[r]);
      EXPECT_EQ(row.line, lines[r]);
    }
    EXPECT_FALSE(reader.Next(&row, &why));
    EXPECT_EQ(why, "");
  }
}

TEST(CsvReaderTest, AQuoteLeftOpenNamesTheLineItOpenedOn) {
  std::istringstream in("a\nb,\"c\r\nd" + std::string(CsvRowReader::kBufferBytes, 'e'));
  CsvRowReader reader(in);
  CsvRow row;
  std::string why;
  ASSERT_TRUE(reader.Next(&row, &why));
  EXPECT_FALSE(reader.Next(&row, &why));
  EXPECT_EQ(why, "Zeile 2: das Anführungszeichen wird nicht geschlossen");
}

}  // namespace
