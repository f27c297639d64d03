/*
 * Checks the table format's sortable byte encodings, the little-endian load and store helpers, and
 * the conversion between day numbers and calendar dates. Fixed expected bytes and dates pin the
 * exact results, while round trips and order checks cover wider ranges. Two small wrappers return
 * encodings as vectors, so whole encodings can be compared with == and <.
 */
#include "platform/paradox/base/ByteCoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/paradox/base/Calendar.h"

namespace px {
namespace {

// The encoder is given no separate width: the size of the output buffer sets it.
std::vector<uint8_t> FlipInt(int64_t v, size_t width) {
  std::vector<uint8_t> out(width);
  EncodeFlippedInt(v, out);
  return out;
}

std::vector<uint8_t> FlipDouble(double v) {
  std::vector<uint8_t> out(8);
  EncodeFlippedDouble(v, std::span<uint8_t, 8>(out.data(), 8));
  return out;
}

TEST(ByteCodingTest, FlippedIntegersHaveTheDocumentedBytes) {
  struct Case {
    int64_t value;
    std::vector<uint8_t> bytes;
  };
  // In two bytes the stored form is the value plus 0x8000, high byte first: 256 becomes 0x8100 and
  // -32767 becomes 0x0001.
  const std::vector<Case> shorts = {{1, {0x80, 0x01}},      {-1, {0x7F, 0xFF}},
                                    {0, {0x80, 0x00}},      {32767, {0xFF, 0xFF}},
                                    {-32767, {0x00, 0x01}}, {256, {0x81, 0x00}}};
  for (const Case& c : shorts) {
    EXPECT_EQ(FlipInt(c.value, 2), c.bytes) << c.value;
    EXPECT_EQ(DecodeFlippedInt(c.bytes), c.value);
  }
  // A date from the format notes: 1996-05-04 is day 728 783 = 0x000B1ECF.
  EXPECT_EQ(FlipInt(728783, 4), (std::vector<uint8_t>{0x80, 0x0B, 0x1E, 0xCF}));
  EXPECT_EQ(DecodeFlippedInt(FlipInt(-2147483647, 4)), -2147483647);
  EXPECT_EQ(DecodeFlippedInt(FlipInt(2147483647, 4)), 2147483647);
}

TEST(ByteCodingTest, FlippedEncodingsSortLikeTheirValues) {
  // The point of the encoding: unsigned byte order is numeric order, for
  // integers and doubles, negative ones included.
  const std::vector<int64_t> ints = {-2147483647, -65536, -256, -1, 0, 1, 255, 65536, 2147483647};
  for (size_t i = 1; i < ints.size(); ++i) {
    // Vectors of uint8_t compare lexicographically as unsigned bytes, which is the order under
    // test.
    EXPECT_LT(FlipInt(ints[i - 1], 4), FlipInt(ints[i], 4)) << ints[i];
  }
  // Keep this list strictly ascending, since each entry is compared with the one before it.
  const std::vector<double> doubles = {
      -std::numeric_limits<double>::max(), -1e10, -1.5, -1e-300, 0.0, 1e-300, 0.5, 1.0, 1e10,
      std::numeric_limits<double>::max()};
  for (size_t i = 0; i < doubles.size(); ++i) {
    const auto bytes = FlipDouble(doubles[i]);
    EXPECT_EQ(DecodeFlippedDouble(std::span<const uint8_t, 8>(bytes.data(), 8)), doubles[i]);
    EXPECT_FALSE(AllZero(bytes)) << "a value must never look blank";
    if (i > 0) {
      EXPECT_LT(FlipDouble(doubles[i - 1]), bytes) << doubles[i];
    }
  }
  // A positive double only gets its sign bit set (0x3FF0... becomes 0xBFF0...); a negative one has
  // all bits inverted (0xBFF0... becomes 0x400F...), so larger magnitudes sort lower.
  EXPECT_EQ(FlipDouble(1.0), (std::vector<uint8_t>{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(FlipDouble(-1.0),
            (std::vector<uint8_t>{0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ByteCodingTest, LittleEndianHelpersRoundTrip) {
  uint8_t b[4];
  StoreLe32(b, 0x0A25E09Au);
  EXPECT_EQ(b[0], 0x9A);
  EXPECT_EQ(b[3], 0x0A);
  EXPECT_EQ(LoadLe32(b), 0x0A25E09Au);
  StoreLe16(b, 0xFC00);  // -1024 as a signed last-record offset
  EXPECT_EQ(LoadLe16(b), 0xFC00);
  EXPECT_EQ(LoadLeS16(b), -1024);
}

TEST(CalendarTest, DayNumbersMatchTheProlepticGregorianCalendar) {
  struct Case {
    int64_t day;
    int64_t year;
    int month;
    int day_of_month;
  };
  // Day numbers as Python's date.toordinal() gives them.
  const Case cases[] = {{1, 1, 1, 1},          {719163, 1970, 1, 1},    {728783, 1996, 5, 4},
                        {730179, 2000, 2, 29}, {3652059, 9999, 12, 31}, {0, 0, 12, 31},
                        {-365, 0, 1, 1},       {-366, -1, 12, 31}};
  // Day 1 is 1 January of year 1. Year 0 is a leap year of 366 days, so it spans days -365 to 0.
  for (const Case& c : cases) {
    const CivilDate date = CivilFromDayNumber(c.day);
    EXPECT_EQ(date.year, c.year) << c.day;
    EXPECT_EQ(date.month, c.month) << c.day;
    EXPECT_EQ(date.day, c.day_of_month) << c.day;
    EXPECT_EQ(DayNumberFromCivil(c.year, c.month, c.day_of_month), c.day);
  }
  // A round trip shows only that the two functions are inverses; the fixed dates above anchor them
  // to the calendar.
  for (int64_t day = -800000; day <= 4000000; day += 997) {
    const CivilDate date = CivilFromDayNumber(day);
    ASSERT_EQ(DayNumberFromCivil(date.year, date.month, date.day), day);
  }
}

}  // namespace
}  // namespace px
