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
// one row and a buffer. The stream is read kBufferBytes at a time and each
// field taken from the buffer in one piece: a call to the stream for every
// character cost a bulk load more than parsing the values.
class CsvRowReader {
 public:
  static constexpr size_t kBufferBytes = size_t{64} << 10;

  explicit CsvRowReader(std::istream& in);

  // The next row into *row (its strings reused): true. False at the end
  // with *why empty, or with a German reason naming the line in *why for a
  // quote that does not end or text after a closing quote.
  bool Next(CsvRow* row, std::string* why);

 private:
  // The next character without taking it; kEnd at the end of the stream.
  int Peek();
  void Skip() { ++next_; }
  // Appends to `field` the characters up to the next comma, line break or
  // the end, which stays to be read.
  void TakeUnquoted(std::string* field);
  // Appends the characters up to the next quote, counting line breaks, and
  // takes the quote: false when the stream ends first.
  bool TakeQuoted(std::string* field);

  std::streambuf& in_;
  std::vector<char> buffer_;
  size_t next_ = 0;  // in buffer_
  size_t end_ = 0;   // of what buffer_ holds
  size_t line_ = 1;
};

// All rows of `text`; false with *why as CsvRowReader::Next gives it.
bool ReadCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* why);

}  // namespace pxtool
