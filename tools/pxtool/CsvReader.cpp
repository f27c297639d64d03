/*
 * Splits CSV input into rows of fields, one character at a time. CsvRowReader reads straight from
 * the stream's buffer, so the stream must outlive it. ReadCsv runs the same reader over a text in
 * memory.
 */
#include "tools/pxtool/CsvReader.h"

#include <sstream>

namespace pxtool {
namespace {

// Kept as an int and compared with ints, so that a byte 0xFF in the data is not taken for the end.
constexpr int kEnd = std::char_traits<char>::eof();

}  // namespace

CsvRowReader::CsvRowReader(std::istream& in) : in_(*in.rdbuf()) {
  // The streams read here are files and strings, which can go back.
  const auto start = in.tellg();
  char mark[3] = {};
  in.read(mark, 3);
  if (in.gcount() == 3 && std::string_view(mark, 3) == "\xEF\xBB\xBF") return;
  // Input shorter than three bytes sets the fail state, and seekg does nothing until that is
  // cleared.
  in.clear();
  in.seekg(start);
}

bool CsvRowReader::Next(CsvRow* row, std::string* why) {
  why->clear();
  // Tested only before a row: "a,b" without a line end is still a row, and a line end after the
  // last row adds none.
  if (in_.sgetc() == kEnd) return false;
  row->line = line_;
  size_t count = 0;
  while (true) {
    if (row->fields.size() <= count) row->fields.emplace_back();
    std::string& field = row->fields[count++];
    field.clear();
    if (in_.sgetc() == '"') {
      const size_t opened = line_;
      in_.sbumpc();
      while (true) {
        const int c = in_.sbumpc();
        if (c == kEnd) {
          *why = "Zeile " + std::to_string(opened) +
                 ": das Anführungszeichen wird nicht geschlossen";
          return false;
        }
        if (c == '"') {
          if (in_.sgetc() != '"') break;
          field.push_back('"');
          in_.sbumpc();
        } else {
          if (c == '\n') ++line_;
          field.push_back(static_cast<char>(c));
        }
      }
      const int after = in_.sgetc();
      if (after != kEnd && after != ',' && after != '\r' && after != '\n') {
        *why = "Zeile " + std::to_string(line_) + ": Text nach dem schließenden Anführungszeichen";
        return false;
      }
    } else {
      for (int c = in_.sgetc(); c != kEnd && c != ',' && c != '\r' && c != '\n'; c = in_.snextc()) {
        field.push_back(static_cast<char>(c));
      }
    }
    if (in_.sgetc() == ',') {
      in_.sbumpc();
      continue;
    }
    break;
  }
  // Drops the strings left over from a longer row before.
  row->fields.resize(count);
  if (in_.sgetc() == '\r') in_.sbumpc();
  if (in_.sgetc() == '\n') in_.sbumpc();
  ++line_;
  return true;
}

bool ReadCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* why) {
  std::istringstream in{std::string(text)};
  CsvRowReader reader(in);
  rows->clear();
  CsvRow row;
  while (reader.Next(&row, why)) rows->push_back(row);
  return why->empty();
}

}  // namespace pxtool
