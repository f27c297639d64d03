/*
 * Turns the rows of a CSV file into encoded table records and hands them out sorted by key. Load
 * has to succeed before the first Next: it matches the header to the table's fields, then parses,
 * encodes and adds each row to sorted_, and finishes the sort. Next draws from sorted_ and
 * compares each key with the one before. The sort and that check share compare_, so they agree on
 * which keys are equal.
 */
#include "tools/pxtool/CsvRecordSource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/paradox/text/CaseFold.h"
#include "tools/pxtool/CsvReader.h"
#include "tools/pxtool/Utf8Path.h"
#include "tools/pxtool/ValueParser.h"

namespace pxtool {
namespace {

// A table holds at most 65535 blocks of 32 KiB; a CSV file far larger than
// that is no table's records.
constexpr uintmax_t kMaxCsvBytes = uintmax_t{4} << 30;

// How the sort compares two of the records Load encodes. Their Alpha values
// are padded with zeros, so under a byte order their keys compare as bytes.
SortedRecords::Compare KeyComparison(const px::TableLayout& layout) {
  // Without a key every two records count as equal, so the comparison asks for no order.
  if (!layout.keyed()) return [](std::span<const uint8_t>, std::span<const uint8_t>) { return 0; };
  const px::KeyOrder& keys = layout.key_order();
  if (keys.bytewise()) {
    return [length = keys.key_length()](std::span<const uint8_t> a, std::span<const uint8_t> b) {
      return std::memcmp(a.data(), b.data(), length);
    };
  }
  // The key order is held by reference, so this comparison needs the layout to stay alive.
  return [&keys](std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return keys.Compare(a, b);
  };
}

}  // namespace

// compare_ has to be declared before sorted_, since members are initialised in declaration order
// and sorted_ is given it.
CsvRecordSource::CsvRecordSource(const px::TableLayout& layout, size_t run_bytes)
    : layout_(layout),
      compare_(KeyComparison(layout)),
      sorted_(layout.record_size(), compare_, run_bytes) {}

px::StatusOr<bool> CsvRecordSource::Next(std::span<const uint8_t>* record) {
  size_t line = 0;
  std::string why;
  if (!sorted_.Next(record, &line, &why)) {
    // An empty reason is the plain end of the records; any text is a failure.
    if (why.empty()) return false;
    return px::Status(px::StatusCode::kIoError, Refusal(why));
  }
  if (layout_.keyed()) {
    const px::KeyOrder& keys = layout_.key_order();
    // Equal keys are neighbours after the sort, so one look back finds every duplicate.
    if (previous_line_ != 0 && compare_(previous_key_, *record) == 0) {
      return px::Status(px::StatusCode::kKeyViolation,
                        Refusal("die Zeilen " + std::to_string(previous_line_) + " und " +
                                std::to_string(line) + " haben denselben Schlüssel"));
    }
    previous_key_.assign(record->begin(), record->begin() + keys.key_length());
  }
  previous_line_ = line;
  return true;
}

bool CsvRecordSource::Load(const std::string& path, std::ostream& err) {
  path_ = path;
  std::error_code error;
  // If the size cannot be found out, the limit is skipped and opening the file decides.
  const uintmax_t size = std::filesystem::file_size(Utf8Path(path), error);
  if (!error && size > kMaxCsvBytes) return Fail(err, "die Datei ist größer als 4 GiB");
  // Binary mode hands line breaks to the reader unchanged.
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) {
    err << "pxtool: Die Datei '" << path << "' kann nicht gelesen werden.\n";
    return false;
  }
  CsvRowReader reader(in);
  CsvRow row;
  std::string why;
  if (!reader.Next(&row, &why)) {
    return Fail(err, why.empty() ? "die Kopfzeile mit den Feldnamen fehlt" : why);
  }
  const auto& fields = layout_.definition().fields;
  std::vector<size_t> column_field;  // field of each column
  for (const std::string& name : row.fields) {
    // Columns may come in any order and names match without regard to case: with fields A, B, C a
    // header 'c,a' gives column_field {2, 0}.
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
      return px::EqualsIgnoreCase(f.name, name);
    });
    if (field == fields.end()) {
      return Fail(err, "die Spalte '" + name + "' ist kein Feld der Tabelle");
    }
    const size_t index = static_cast<size_t>(field - fields.begin());
    if (std::find(column_field.begin(), column_field.end(), index) != column_field.end()) {
      return Fail(err, "das Feld '" + field->name + "' steht zweimal in der Kopfzeile");
    }
    column_field.push_back(index);
  }

  std::vector<px::FieldValue> values(fields.size());
  std::vector<uint8_t> record(layout_.record_size());
  while (reader.Next(&row, &why)) {
    const auto where = [&row] { return "Zeile " + std::to_string(row.line) + ": "; };
    if (row.fields.size() != column_field.size()) {
      return Fail(err, where() + std::to_string(row.fields.size()) + " Spalten statt " +
                           std::to_string(column_field.size()));
    }
    // Clears the values of the row before, and leaves fields without a column null.
    for (px::FieldValue& value : values) value.SetNull();
    for (size_t c = 0; c < row.fields.size(); ++c) {
      const size_t f = column_field[c];
      if (!ParseValue(fields[f].type, row.fields[c], &values[f], &why)) {
        return Fail(err, where() + "Feld '" + fields[f].name + "': " + why);
      }
    }
    // The record as stored: its key decides the order.
    std::fill(record.begin(), record.end(), 0);
    for (size_t f = 0; f < fields.size(); ++f) {
      px::Status encoded = layout_.codec().Encode(f, values[f], record);
      if (!encoded.ok()) return Fail(err, where() + encoded.message());
    }
    if (!sorted_.Add(record, row.line, &why)) return Fail(err, why);
  }
  // The loop also ends on a malformed row. Next empties the reason at its start, so text here
  // comes from that last call.
  if (!why.empty()) return Fail(err, why);
  if (!sorted_.Finish(&why)) return Fail(err, why);
  return true;
}

std::string CsvRecordSource::Refusal(const std::string& why) const {
  return "Die Datensätze in '" + path_ + "' passen nicht: " + why + ".";
}

bool CsvRecordSource::Fail(std::ostream& err, const std::string& why) const {
  err << "pxtool: " << Refusal(why) << "\n";
  return false;
}

}  // namespace pxtool
