#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace pxtool {

// CSV as RFC 4180 writes it and `pxtool dump --format csv` prints it: fields
// separated by commas, lines by CRLF or LF, fields with commas, quotes or line
// breaks in double quotes, a quote in them doubled. A UTF-8 byte order mark at
// the start is skipped.
struct CsvRow {
  size_t line = 0;  // where the row starts, from 1
  std::vector<std::string> fields;
};

// Reads rows one at a time, so that a file of any size takes the memory of
// one row.
class CsvRowReader {
 public:
  explicit CsvRowReader(std::istream& in);

  // The next row into *row (its strings reused): true. False at the end
  // with *why empty, or with a German reason naming the line in *why for a
  // quote that does not end or text after a closing quote.
  bool Next(CsvRow* row, std::string* why);

 private:
  std::streambuf& in_;
  size_t line_ = 1;
};

// All rows of `text`; false with *why as CsvRowReader::Next gives it.
bool ReadCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* why);

}  // namespace pxtool
