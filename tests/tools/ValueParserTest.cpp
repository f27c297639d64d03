// Values read as pxtool prints them, and the German reason for text that is
// no value of the field's type: insert and delete repeat these reasons to
// the user word for word.

#include "tools/pxtool/ValueParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using px::FieldType;
using px::FieldValue;

// A text and the value it must be parsed into for a field of the given type.
struct Read {
  FieldType type;
  std::string text;
  FieldValue expected;
};

TEST(ValueParserTest, ReadsEachKindOfValue) {
  // Empty text is Null, for text fields too. Dates count days with 0001-01-01 as day 1; 2024-02-29
  // is 738885 days for the years before it plus 60, so 738945. Times are milliseconds: 01:02:03 is
  // 3723 seconds, so 3723000, and they may be negative or exceed a day. A timestamp is the day
  // number times 86,400,000 plus the milliseconds of the day, which makes one second into day 2
  // equal 2 * 86,400,000 + 1000; "T" or a space may separate its parts. Bcd keeps its digits as
  // text, including the last zero of "-12.50".
  const Read cases[] = {
      {FieldType::kAlpha, "Zweckform 3475", FieldValue::Text("Zweckform 3475")},
      {FieldType::kMemo, "zwei\nZeilen", FieldValue::Text("zwei\nZeilen")},
      {FieldType::kAlpha, "", FieldValue::Null()},
      {FieldType::kDate, "", FieldValue::Null()},
      {FieldType::kShort, "-12", FieldValue::Integer(-12)},
      {FieldType::kLong, "+7", FieldValue::Integer(7)},
      {FieldType::kAutoIncrement, "2147483647", FieldValue::Integer(2147483647)},
      {FieldType::kNumber, "2.5", FieldValue::Double(2.5)},
      {FieldType::kCurrency, "-0.25", FieldValue::Double(-0.25)},
      {FieldType::kLogical, "true", FieldValue::Logical(true)},
      {FieldType::kLogical, "false", FieldValue::Logical(false)},
      {FieldType::kDate, "0001-01-01", FieldValue::Date(1)},
      {FieldType::kDate, "0001-01-02", FieldValue::Date(2)},
      {FieldType::kDate, "2024-02-29", FieldValue::Date(738945)},
      {FieldType::kTime, "01:02:03", FieldValue::Time(3723000)},
      {FieldType::kTime, "00:00:00.250", FieldValue::Time(250)},
      {FieldType::kTime, "100:00:00", FieldValue::Time(360000000)},
      {FieldType::kTime, "-00:00:01", FieldValue::Time(-1000)},
      {FieldType::kTimestamp, "0001-01-02T00:00:01",
       FieldValue::Timestamp(2 * 86'400'000.0 + 1000)},
      {FieldType::kTimestamp, "0001-01-01 00:00:00.001", FieldValue::Timestamp(86'400'001.0)},
      {FieldType::kBcd, "-12.50", FieldValue::Bcd("-12.50")},
      {FieldType::kBytes, "00fFa0", FieldValue::Bytes({0x00, 0xff, 0xa0})},
      {FieldType::kGraphic, "01", FieldValue::Bytes({0x01})},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.text);
    // A value left from the row before is overwritten, whatever its kind.
    FieldValue value = FieldValue::Text("vom Datensatz davor");
    std::string why;
    // ASSERT, because a value from a refused text has nothing to compare; `why` then tells which
    // reason the parser gave.
    ASSERT_TRUE(pxtool::ParseValue(c.type, c.text, &value, &why)) << why;
    EXPECT_EQ(value, c.expected);
  }
}

// `why` is the whole reason without a final full stop. The messages of insert and delete put the
// line or key and the field name before it and add the full stop themselves.
struct Refused {
  FieldType type;
  std::string text;
  std::string why;
};

TEST(ValueParserTest, RefusesTextThatIsNoValueOfTheType) {
  // Near misses of the accepted forms. Neither 2021 nor 1900 is a leap year, the latter because a
  // century must be divisible by 400. Years need four digits and hours at least two, yet 999999
  // hours are too many. 24:00:00 is refused inside a timestamp although a plain time may run to
  // 100:00:00. A decimal comma, a trailing space and a number too long for any integer type all
  // count as no number. Hexadecimal text needs an even count of digits, so "abc" fails.
  const Refused cases[] = {
      {FieldType::kShort, "zwei", "'zwei' ist keine Zahl"},
      {FieldType::kLong, "+", "'+' ist keine Zahl"},
      {FieldType::kLong, "12 ", "'12 ' ist keine Zahl"},
      {FieldType::kLong, "99999999999999999999", "'99999999999999999999' ist keine Zahl"},
      {FieldType::kNumber, "1,5", "'1,5' ist keine Zahl"},
      {FieldType::kCurrency, "inf", "'inf' ist keine Zahl"},
      {FieldType::kNumber, "nan", "'nan' ist keine Zahl"},
      {FieldType::kLogical, "ja", "'ja' ist kein logischer Wert (true oder false)"},
      {FieldType::kDate, "2021-02-29", "'2021-02-29' ist kein Datum (JJJJ-MM-TT)"},
      {FieldType::kDate, "1900-02-29", "'1900-02-29' ist kein Datum (JJJJ-MM-TT)"},
      {FieldType::kDate, "21-01-01", "'21-01-01' ist kein Datum (JJJJ-MM-TT)"},
      {FieldType::kDate, "2021-13-01", "'2021-13-01' ist kein Datum (JJJJ-MM-TT)"},
      {FieldType::kDate, "9999999999-01-01", "'9999999999-01-01' ist kein Datum (JJJJ-MM-TT)"},
      {FieldType::kTime, "12:60:00",
       "'12:60:00' ist keine Uhrzeit (HH:MM:SS oder HH:MM:SS.mmm)"},
      {FieldType::kTime, "1:00:00", "'1:00:00' ist keine Uhrzeit (HH:MM:SS oder HH:MM:SS.mmm)"},
      {FieldType::kTime, "12:00:00.5",
       "'12:00:00.5' ist keine Uhrzeit (HH:MM:SS oder HH:MM:SS.mmm)"},
      {FieldType::kTime, "999999:00:00",
       "'999999:00:00' ist keine Uhrzeit (HH:MM:SS oder HH:MM:SS.mmm)"},
      {FieldType::kTimestamp, "2021-01-01",
       "'2021-01-01' ist kein Zeitstempel (JJJJ-MM-TTTHH:MM:SS)"},
      {FieldType::kTimestamp, "2021-01-01T24:00:00",
       "'2021-01-01T24:00:00' ist kein Zeitstempel (JJJJ-MM-TTTHH:MM:SS)"},
      {FieldType::kBytes, "abc", "'abc' sind keine Bytes in Hexadezimalschreibweise"},
      {FieldType::kBlob, "0g", "'0g' sind keine Bytes in Hexadezimalschreibweise"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    FieldValue value;
    std::string why;
    // EXPECT lets the remaining cases run after a failure. What `value` holds after a refusal is
    // left open here; only the result and the reason are checked.
    EXPECT_FALSE(pxtool::ParseValue(c.type, c.text, &value, &why));
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
