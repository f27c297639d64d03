/*
 * Checks the conversion between typed field values and the bytes a Paradox record stores for them,
 * in both directions. The single-field tests use OneField, which pairs a codec with a buffer of
 * the field's length: a value is encoded into the buffer and read back, or stored bytes are put
 * there and decoded. The tests on whole records build a codec of several fields, which finds a
 * field's bytes by its descriptor's offset. Refusals are checked by status code, by the German
 * message and by what is left in the buffer or the list of values.
 */
#include "platform/paradox/format/RecordCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "platform/paradox/text/CodePage.h"
#include "tests/paradox/FieldValuePrinter.h"

namespace px {
namespace {

using K = FieldValue::Kind;

// The size byte is not always the stored length, so the length is derived from type and size byte
// together: for a BCD field the size byte gives the decimals, and the field takes 17 bytes
// whatever they are. The default offset suits a field that stands alone. In a record the caller
// adds up the lengths, as in short at 0, logical at 2, alpha at 3.
FieldDescriptor Field(FieldType type, uint8_t size_byte, uint32_t offset = 0) {
  FieldDescriptor f;
  f.type = type;
  f.size_byte = size_byte;
  f.length = StoredFieldLength(type, size_byte);
  f.offset = offset;
  return f;
}

// A codec for one field, in code page 1252 unless said otherwise.
struct OneField {
  // The buffer starts as 0xEE rather than zero, so that bytes an encode leaves untouched differ
  // from the zeros used for padding and blanks. The code page is dereferenced unchecked, so its
  // number must be one that ForNumber knows. A blob source passed in has to outlive the decodes
  // made here.
  explicit OneField(FieldDescriptor f, int code_page = 1252, BlobSource* blobs = nullptr)
      : codec({f}, {"Feld"}, *CodePage::ForNumber(code_page), "t.db", blobs),
        bytes(f.length, 0xEE) {}
  // Passes the field's own bytes, not a record, so the descriptor's offset plays no part here.
  Status Encode(const FieldValue& v) { return codec.EncodeFieldBytes(0, v, bytes); }
  StatusOr<FieldValue> Decode() const { return codec.DecodeFieldBytes(0, bytes); }
  RecordCodec codec;
  std::vector<uint8_t> bytes;
};

// The integer rows stop at -32767 and -2147483647 because the value one lower has no encoding
// apart from blank. The memo and graphic rows stay within the leader, which is the field length
// less a 10-byte tail: 20 bytes for the memo of 30, and 4 for the graphic of 14, which its value
// fills exactly.
TEST(RecordCodecTest, ValuesRoundTripThroughEveryFieldType) {
  struct Case {
    FieldDescriptor field;
    std::vector<FieldValue> values;
  };
  const std::vector<Case> cases = {
      {Field(FieldType::kAlpha, 10),
       {FieldValue::Text("a"), FieldValue::Text("Größe 10 €"), FieldValue::Text("0123456789")}},
      {Field(FieldType::kShort, 2),
       {FieldValue::Integer(0), FieldValue::Integer(-1), FieldValue::Integer(32767),
        FieldValue::Integer(-32767)}},
      {Field(FieldType::kLong, 4),
       {FieldValue::Integer(2147483647), FieldValue::Integer(-2147483647), FieldValue::Integer(0)}},
      {Field(FieldType::kAutoIncrement, 4), {FieldValue::Integer(1), FieldValue::Integer(99999)}},
      {Field(FieldType::kNumber, 8),
       {FieldValue::Double(0.0), FieldValue::Double(-0.5), FieldValue::Double(1e308),
        FieldValue::Double(-std::numeric_limits<double>::denorm_min())}},
      {Field(FieldType::kCurrency, 8), {FieldValue::Double(13.002), FieldValue::Double(-40)}},
      {Field(FieldType::kLogical, 1), {FieldValue::Logical(true), FieldValue::Logical(false)}},
      {Field(FieldType::kDate, 4),
       {FieldValue::Date(1), FieldValue::Date(728783), FieldValue::Date(-366)}},
      {Field(FieldType::kTime, 4), {FieldValue::Time(0), FieldValue::Time(86399999)}},
      {Field(FieldType::kTimestamp, 8),
       {FieldValue::Timestamp(86400000.0), FieldValue::Timestamp(63716202001000.0)}},
      {Field(FieldType::kBcd, 2),
       {FieldValue::Bcd("1.23"), FieldValue::Bcd("-1.23"), FieldValue::Bcd("0.00"),
        FieldValue::Bcd("999999999999999999999999999999.99")}},
      {Field(FieldType::kBcd, 0), {FieldValue::Bcd("-42")}},
      {Field(FieldType::kBytes, 4), {FieldValue::Bytes({1, 0, 0, 2})}},
      {Field(FieldType::kMemo, 30), {FieldValue::Text("kurz, im Vorspann")}},
      {Field(FieldType::kGraphic, 14), {FieldValue::Bytes({0x42, 0x4D, 0, 7})}},
  };
  for (const Case& c : cases) {
    for (const FieldValue& value : c.values) {
      // A new buffer for each value, so that bytes left by the value before cannot make this one
      // pass.
      OneField f(c.field);
      ASSERT_TRUE(f.Encode(value).ok()) << FieldTypeLetter(c.field.type);
      auto back = f.Decode();
      ASSERT_TRUE(back.ok()) << back.status().message();
      EXPECT_EQ(back.value(), value) << FieldTypeLetter(c.field.type);
      // Null is all zeros and reads back as null, distinct from the value.
      ASSERT_TRUE(f.Encode(FieldValue::Null()).ok());
      // The buffer held the encoded value until now, so encoding null has to clear the whole field
      // and not just its first byte.
      EXPECT_EQ(f.bytes, std::vector<uint8_t>(c.field.length, 0));
      EXPECT_TRUE(f.Decode()->is_null());
    }
  }
}

TEST(RecordCodecTest, RefusedValuesLeaveTheFieldUnchanged) {
  struct Case {
    FieldDescriptor field;
    FieldValue value;
    StatusCode code;
    // Set per row because the same text can be valid in one code page and not in another: the euro
    // sign exists in 1252 but not in 437.
    int code_page;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limits behind some rows: a BCD holds 32 digits in all, so 30 decimals leave room for two
  // whole digits and "123" has three. "Ähre" is four characters in 1252, one more than its field.
  // A memo of 12 has a leader of 2 bytes, too short for "drei"; that value is valid in itself,
  // hence the different status code.
  const std::vector<Case> cases = {
      // Would encode as all zeros, which reads as blank.
      {Field(FieldType::kShort, 2), FieldValue::Integer(-32768), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kLong, 4), FieldValue::Integer(INT32_MIN), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kShort, 2), FieldValue::Integer(40000), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kTime, 4), FieldValue::Time(86400000), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kTime, 4), FieldValue::Time(-1), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kNumber, 8), FieldValue::Double(nan), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kTimestamp, 8), FieldValue::Timestamp(INFINITY), StatusCode::kInvalidValue,
       1252},
      // No '?' instead of a character the code page lacks.
      {Field(FieldType::kAlpha, 10), FieldValue::Text("5 €"), StatusCode::kInvalidValue, 437},
      {Field(FieldType::kAlpha, 10), FieldValue::Text("Ω"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kMemo, 20), FieldValue::Text("Ω"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kAlpha, 3), FieldValue::Text("Ähre"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kAlpha, 5), FieldValue::Text(std::string("a\0b", 3)),
       StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kAlpha, 5), FieldValue::Text("\xC3"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kBcd, 2), FieldValue::Bcd("1.234"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kBcd, 30), FieldValue::Bcd("123"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kBcd, 2), FieldValue::Bcd("1,5"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kBcd, 2), FieldValue::Bcd("-"), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kBytes, 2), FieldValue::Bytes({1, 2, 3}), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kDate, 4), FieldValue::Integer(5), StatusCode::kInvalidValue, 1252},
      {Field(FieldType::kLogical, 1), FieldValue::Text("ja"), StatusCode::kInvalidValue, 1252},
      // Longer than the leader: the .MB writer does not exist yet.
      {Field(FieldType::kMemo, 12), FieldValue::Text("drei"), StatusCode::kUnsupported, 1252},
  };
  for (const Case& c : cases) {
    OneField f(c.field, c.code_page);
    // Still all 0xEE. A codec that wrote part of a value before finding it invalid would show up
    // in the comparison below, so checking has to be complete before the first byte is stored.
    const std::vector<uint8_t> before = f.bytes;
    const Status status = f.Encode(c.value);
    EXPECT_EQ(status.code(), c.code) << FieldTypeLetter(c.field.type) << " " << status.message();
    EXPECT_NE(status.message().find("Feld"), std::string::npos);
    EXPECT_EQ(f.bytes, before) << FieldTypeLetter(c.field.type);
  }
}

// These values encode without error but come back as null instead of as themselves, which is why
// they are not among the round-trip cases.
TEST(RecordCodecTest, EmptyValuesAreStoredAsBlank) {
  struct Case {
    FieldDescriptor field;
    FieldValue value;
  };
  // Paradox cannot tell an empty value from a blank one, so neither can the bytes.
  const std::vector<Case> cases = {
      {Field(FieldType::kAlpha, 10), FieldValue::Text("")},
      {Field(FieldType::kMemo, 20), FieldValue::Text("")},
      {Field(FieldType::kBytes, 4), FieldValue::Bytes({})},
      {Field(FieldType::kGraphic, 14), FieldValue::Bytes({})},
  };
  for (const Case& c : cases) {
    OneField f(c.field);
    ASSERT_TRUE(f.Encode(c.value).ok()) << FieldTypeLetter(c.field.type);
    EXPECT_EQ(f.bytes, std::vector<uint8_t>(c.field.length, 0)) << FieldTypeLetter(c.field.type);
    EXPECT_TRUE(f.Decode()->is_null()) << FieldTypeLetter(c.field.type);
  }
}

TEST(RecordCodecTest, FieldBytesOfAnotherLengthThanTheFieldAreRefused) {
  OneField f(Field(FieldType::kShort, 2));
  std::vector<uint8_t> three(3, 0xEE);
  // Calls the codec directly because OneField passes a buffer of the right length. The value 1
  // would fit into three bytes; the length must match exactly, not merely suffice.
  const Status status = f.codec.EncodeFieldBytes(0, FieldValue::Integer(1), three);
  EXPECT_EQ(status.code(), StatusCode::kInvalidValue);
  EXPECT_EQ(status.message(),
            "Ungültiger Wert für Feld 'Feld' der Tabelle 't.db': falsche Feldlänge.");
  EXPECT_EQ(three, std::vector<uint8_t>(3, 0xEE));
}

// No field a header describes is this long, but the codec must not depend on
// that for the room it checks a value in.
TEST(RecordCodecTest, AFieldLongerThanAnyHeaderDescribesIsEncodedAndRefusedAlike) {
  // Filled in by hand because Field() takes the size as one byte, which cannot express 300.
  FieldDescriptor wide;
  wide.type = FieldType::kAlpha;
  wide.length = 300;
  OneField f(wide);
  // One character short of the field, so the last byte must be written as NUL. Left at 0xEE, it
  // would be decoded as a 300th character.
  const std::string text(299, 'x');
  ASSERT_TRUE(f.Encode(FieldValue::Text(text)).ok());
  EXPECT_EQ(f.Decode().value(), FieldValue::Text(text));
  // Taken after a successful encode, so the refused text must leave the earlier value in place,
  // not just the initial filling.
  const std::vector<uint8_t> before = f.bytes;
  const Status status = f.Encode(FieldValue::Text(std::string(301, 'x')));
  EXPECT_EQ(status.message(),
            "Ungültiger Wert für Feld 'Feld' der Tabelle 't.db': 301 Zeichen, erlaubt sind 300.");
  EXPECT_EQ(f.bytes, before);
}

TEST(RecordCodecTest, DecodesStoredBytesFromRealTables) {
  struct Case {
    FieldDescriptor field;
    std::vector<uint8_t> bytes;
    FieldValue expected;
  };
  // Builds the 17 bytes of a BCD field: `head` at the front, `fill` in the rest. `head` must not
  // be longer than 17 bytes.
  auto bcd = [](std::initializer_list<uint8_t> head, uint8_t fill) {
    std::vector<uint8_t> b(17, fill);
    std::copy(head.begin(), head.end(), b.begin());
    return b;
  };
  std::vector<uint8_t> bcd_40(17, 0);
  // The first byte of a BCD holds the number of decimals in its low six bits; bit 6 marks a value
  // as present and bit 7 as positive, so 0xC6 is a positive value with 6 decimals. The other 16
  // bytes hold 32 digits, two to a byte. With 6 decimals, 26 digits stand before the point, and
  // byte 13 holds the last two of them: 0x40 there gives 40.
  bcd_40[0] = 0xC6;
  bcd_40[13] = 0x40;  // TypSammlung.DB record 1
  // A negative value has bit 7 clear and its digit bytes inverted: zeros become 0xFF and 0x40
  // becomes 0xBF. The decimals in the first byte are not inverted, so 0xC6 becomes 0x46.
  std::vector<uint8_t> bcd_minus_40(17, 0xFF);
  bcd_minus_40[0] = 0x46;
  bcd_minus_40[13] = 0xBF;  // same table, record 5
  std::vector<uint8_t> blank_bcd(17, 0);
  blank_bcd[0] = 0x06;  // decimals kept, bit 6 clear: blank
  // fields.db: a 32-decimal BCD whose low nibbles BDE filled with 0xA..0xF.
  const std::vector<uint8_t> bcd_nibbles = {0xE0, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x05, 0x60, 0xB0, 0x0D, 0x0F, 0xF0, 0x0B, 0xF4};
  // In bcd_nibbles a nibble above 9 counts at its full value and carries into the digit to its
  // left. The nibbles 6 0 B thus read as 6 1 1, and 0 F F 0 as 1 6 5 0, the second F passing its
  // carry to the first. In the alpha rows what follows the first NUL is ignored, so {0, 'x', 0} is
  // null although not all its bytes are zero.
  const std::vector<Case> cases = {
      {Field(FieldType::kBcd, 6), bcd_40, FieldValue::Bcd("40.000000")},
      {Field(FieldType::kBcd, 6), bcd_minus_40, FieldValue::Bcd("-40.000000")},
      {Field(FieldType::kBcd, 6), blank_bcd, FieldValue::Null()},
      {Field(FieldType::kBcd, 32), bcd_nibbles,
       FieldValue::Bcd("0.10000000000000000561101316501254")},
      {Field(FieldType::kBcd, 0), bcd({0xC0}, 0), FieldValue::Bcd("0")},
      {Field(FieldType::kLogical, 1), {0x81}, FieldValue::Logical(true)},
      {Field(FieldType::kShort, 2), {0x7F, 0xD8}, FieldValue::Integer(-40)},
      {Field(FieldType::kAlpha, 6), {'a', 'b', 0, 'x', 0, 0}, FieldValue::Text("ab")},
      {Field(FieldType::kAlpha, 3), {0xE4, 0xF6, 0xFC}, FieldValue::Text("äöü")},
      {Field(FieldType::kAlpha, 3), {0, 'x', 0}, FieldValue::Null()},
      // A memo that fits its leader: length 3 in the tail, offset 0.
      {Field(FieldType::kMemo, 14),
       {'H', 'a', 'i', 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0},
       FieldValue::Text("Hai")},
      {Field(FieldType::kMemo, 14), std::vector<uint8_t>(14, 0), FieldValue::Null()},
  };
  for (const Case& c : cases) {
    OneField f(c.field);
    // Replaces the buffer along with its length, so a row has to list as many bytes as its field
    // stores.
    f.bytes = c.bytes;
    auto value = f.Decode();
    ASSERT_TRUE(value.ok()) << value.status().message();
    EXPECT_EQ(value.value(), c.expected) << FieldTypeLetter(c.field.type);
  }
}

// Alpha text ends at its first NUL, or with the field; a byte of the upper
// half is converted only before it. Decoded a word at a time, so every place
// of the end and of such a byte in and across the words is tried, in fields
// of lengths around the word's.
TEST(RecordCodecTest, AlphaTextEndsAtItsFirstNulWhereverItFalls) {
  for (const uint8_t length : {1, 7, 8, 9, 15, 16, 17, 30}) {
    const FieldDescriptor alpha = Field(FieldType::kAlpha, length, 2);
    RecordCodec codec({Field(FieldType::kShort, 2, 0), alpha}, {"a", "b"},
                      *CodePage::ForNumber(1252), "t.db", nullptr);
    // Kept across the rounds on purpose: a decode must replace whatever the last one left, text
    // after null as well as null after text.
    std::vector<FieldValue> values;
    for (size_t end = 0; end <= length; ++end) {
      for (size_t umlaut = 0; umlaut <= length; ++umlaut) {  // == length: none
        std::vector<uint8_t> record(2 + length, 'x');
        record[0] = 0x80;
        record[1] = 0x01;
        std::string expected(end, 'x');
        if (umlaut < length) {
          record[2 + umlaut] = 0xE4;
          // The expected text is UTF-8, so the one stored byte becomes two. With length 8, end 5
          // and the umlaut at 2 the result is "xxäxx"; with the umlaut at 6 it lies behind the NUL
          // and the result stays "xxxxx".
          if (umlaut < end) expected.replace(umlaut, 1, "ä");
        }
        // Written after the umlaut so that the NUL wins where both fall on the same byte, as
        // `expected` assumes. When end equals length no NUL is stored and the text fills the
        // field.
        if (end < length) record[2 + end] = 0;
        const FieldValue want = end == 0 ? FieldValue::Null() : FieldValue::Text(expected);
        const std::string where = "length " + std::to_string(length) + ", end " +
                                  std::to_string(end) + ", ä at " + std::to_string(umlaut);
        // Into the same values record after record, as a scan reads them.
        ASSERT_TRUE(codec.DecodeRecord(record, &values).ok()) << where;
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[1], want) << where;
        // The same bytes by the other route: a field decoded alone must agree with the field
        // decoded as part of its record. The record has nothing behind the text, so subspan(2) is
        // exactly the field.
        auto one = codec.DecodeFieldBytes(1, std::span(record).subspan(2));
        ASSERT_TRUE(one.ok()) << where;
        EXPECT_EQ(one.value(), want) << where;
      }
    }
  }
}

// A record cut short is decoded up to its last whole field; a damaged field
// stops the record there. Either way the values before it are kept.
TEST(RecordCodecTest, ARecordStopsAtItsFirstFieldThatCannotBeDecoded) {
  RecordCodec codec({Field(FieldType::kShort, 2, 0), Field(FieldType::kLogical, 1, 2),
                     Field(FieldType::kAlpha, 4, 3)},
                    {"a", "b", "c"}, *CodePage::ForNumber(1252), "t.db", nullptr);
  struct Case {
    std::vector<uint8_t> record;
    size_t decoded;
    StatusCode code;
  };
  // The three fields take 2 + 1 + 4 = 7 bytes. In the record of 5 bytes the alpha field has two of
  // its four, and that part is not returned as a shortened text.
  const std::vector<Case> cases = {
      {{0x80, 0x01, 0x81, 'a', 'b', 0, 0}, 3, StatusCode::kOk},
      {{0x80, 0x01, 0x81, 'a', 'b'}, 2, StatusCode::kCorrupt},  // cut short
      {{0x80, 0x01}, 1, StatusCode::kCorrupt},
      {{0x80, 0x01, 0x05, 'a', 'b', 0, 0}, 1, StatusCode::kCorrupt},  // no logical value
  };
  for (const Case& c : cases) {
    // Five old values, more than the codec has fields, so the list has to shrink even after a
    // complete record, and no "vorher" may remain behind the decoded values.
    std::vector<FieldValue> values(5, FieldValue::Text("vorher"));
    const Status status = codec.DecodeRecord(c.record, &values);
    EXPECT_EQ(status.code(), c.code) << status.message();
    ASSERT_EQ(values.size(), c.decoded);
    EXPECT_EQ(values[0], FieldValue::Integer(1));
    // The third value exists only when the whole record was decoded.
    if (c.decoded == 3) {
      EXPECT_EQ(values[2], FieldValue::Text("ab"));
    }
  }
}

TEST(RecordCodecTest, DamagedFieldBytesGiveCorruptNamingTableAndField) {
  const std::vector<std::pair<FieldDescriptor, std::vector<uint8_t>>> cases = {
      {Field(FieldType::kLogical, 1), {0x05}},
      // A NaN pattern (positive: sign bit set when stored).
      {Field(FieldType::kNumber, 8), {0xFF, 0xF8, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& [field, bytes] : cases) {
    OneField f(field);
    f.bytes = bytes;
    auto value = f.Decode();
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.status().code(), StatusCode::kCorrupt);
    // Searched with its quotes, so that the plain German word Feld in the message does not count
    // as the field's name.
    EXPECT_NE(value.status().message().find("'Feld'"), std::string::npos);
    EXPECT_NE(value.status().message().find("'t.db'"), std::string::npos);
  }
}

// Answers any reference with the same 11 bytes and keeps the latest one, so a test can check both
// the text returned and how the codec read the reference out of the field's tail.
class FakeBlobs : public BlobSource {
 public:
  StatusOr<std::vector<uint8_t>> ReadBlob(const BlobReference& ref, FieldType) override {
    last = ref;
    return std::vector<uint8_t>{'l', 'a', 'n', 'g', 'e', 'r', ' ', 'T', 'e', 'x', 't'};
  }
  BlobReference last;
};

TEST(RecordCodecTest, BlobsLongerThanTheLeaderComeFromTheBlobFile) {
  // Leader "la", then offset 0x2000 | slot 0xFF, length 11, modification 1.
  const std::vector<uint8_t> stored = {'l', 'a', 0xFF, 0x20, 0, 0, 11, 0, 0, 0, 1, 0};
  {
    // Without a blob source the 11 bytes cannot be had, and the decode fails instead of returning
    // the "la" from the leader as if it were the text.
    OneField f(Field(FieldType::kMemo, 12));
    f.bytes = stored;
    auto value = f.Decode();
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.status().code(), StatusCode::kFileNotFound);
  }
  FakeBlobs blobs;
  OneField f(Field(FieldType::kMemo, 12), 1252, &blobs);
  f.bytes = stored;
  auto value = f.Decode();
  ASSERT_TRUE(value.ok()) << value.status().message();
  // The blob holds the whole text, so the leader is not put in front of it.
  EXPECT_EQ(value.value(), FieldValue::Text("langer Text"));
  EXPECT_EQ(blobs.last.block_offset(), 0x2000u);
  EXPECT_EQ(blobs.last.slot(), 0xFF);
  EXPECT_EQ(blobs.last.length, 11u);
  EXPECT_EQ(blobs.last.modification, 1);
}

TEST(RecordCodecTest, EncodesIntoItsPlaceInAWholeRecord) {
  RecordCodec codec({Field(FieldType::kShort, 2, 0), Field(FieldType::kAlpha, 3, 2)}, {"a", "b"},
                    *CodePage::ForNumber(850), "t.db", nullptr);
  std::vector<uint8_t> record(5, 0);
  // The later field is encoded first, so the comparison below also shows that encoding one field
  // leaves its neighbour alone. The two UTF-8 bytes of "Ü" become one in the code page, and the
  // rest of the field is filled with zeros.
  ASSERT_TRUE(codec.Encode(1, FieldValue::Text("Ü"), record).ok());
  ASSERT_TRUE(codec.Encode(0, FieldValue::Integer(1), record).ok());
  EXPECT_EQ(record, (std::vector<uint8_t>{0x80, 0x01, 0x9A, 0, 0}));  // Ü is 0x9A in 850
  EXPECT_EQ(codec.Decode(1, record).value(), FieldValue::Text("Ü"));
  // The alpha field covers bytes 2 to 4. Four bytes include the letter and a NUL, yet the decode
  // is refused because the record does not hold the whole field.
  EXPECT_FALSE(codec.Decode(1, std::span<const uint8_t>(record).first(4)).ok());
}

}  // namespace
}  // namespace px
