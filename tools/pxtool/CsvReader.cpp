/*
 * Splits CSV text into rows of fields, reading straight from the stream's buffer object. Next
 * drives the work: Peek refills the buffer when it is used up, and the two Take methods append
 * what the buffer holds of a field, looping until the field ends, so a field may span several
 * refills. Skip must follow a Peek that found a character.
 */
#include "tools/pxtool/CsvReader.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace pxtool {
namespace {

constexpr int kEnd = std::char_traits<char>::eof();

}  // namespace

CsvRowReader::CsvRowReader(std::istream& in) : in_(*in.rdbuf()), buffer_(kBufferBytes) {
  // The streams read here are files and strings, which can go back.
  const auto start = in.tellg();
  char mark[3] = {};
  in.read(mark, 3);
  if (in.gcount() == 3 && std::string_view(mark, 3) == "\xEF\xBB\xBF") return;
  // A text shorter than three bytes sets the fail state, and seekg does nothing until that is
  // cleared.
  in.clear();
  in.seekg(start);
}

int CsvRowReader::Peek() {
  if (next_ == end_) {
    next_ = 0;
    end_ = static_cast<size_t>(std::max<std::streamsize>(
        0, in_.sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()))));
    if (end_ == 0) return kEnd;
  }
  // The cast keeps byte 0xFF at 255; as a signed char it would be -1 and could pass for kEnd.
  return static_cast<unsigned char>(buffer_[next_]);
}

void CsvRowReader::TakeUnquoted(std::string* field) {
  while (Peek() != kEnd) {
    const char* begin = buffer_.data() + next_;
    const char* const end = buffer_.data() + end_;
    const char* stop = begin;
    while (stop != end && *stop != ',' && *stop != '\r' && *stop != '\n') ++stop;
    field->append(begin, stop);
    next_ += static_cast<size_t>(stop - begin);
    if (stop != end) return;
  }
}

bool CsvRowReader::TakeQuoted(std::string* field) {
  while (Peek() != kEnd) {
    const char* begin = buffer_.data() + next_;
    const size_t available = end_ - next_;
    const auto* quote = static_cast<const char*>(std::memchr(begin, '"', available));
    const size_t taken = quote != nullptr ? static_cast<size_t>(quote - begin) : available;
    field->append(begin, taken);
    line_ += static_cast<size_t>(std::count(begin, begin + taken, '\n'));
    next_ += taken;
    if (quote != nullptr) {
      Skip();
      return true;
    }
  }
  return false;
}

bool CsvRowReader::Next(CsvRow* row, std::string* why) {
  why->clear();
  if (Peek() == kEnd) return false;
  row->line = line_;
  size_t count = 0;
  while (true) {
    if (row->fields.size() <= count) row->fields.emplace_back();
    std::string& field = row->fields[count++];
    field.clear();
    if (Peek() == '"') {
      // line_ moves on inside a quoted field, so the line of the opening quote is kept for the
      // message.
      const size_t opened = line_;
      Skip();
      while (true) {
        if (!TakeQuoted(&field)) {
          *why = "Zeile " + std::to_string(opened) +
                 ": das Anführungszeichen wird nicht geschlossen";
          return false;
        }
        // A second quote right after the first is a literal one: for "a""b" the first round takes
        // a, the quote is added and the second round takes b.
        if (Peek() != '"') break;
        field.push_back('"');
        Skip();
      }
      const int after = Peek();
      if (after != kEnd && after != ',' && after != '\r' && after != '\n') {
        *why = "Zeile " + std::to_string(line_) + ": Text nach dem schließenden Anführungszeichen";
        return false;
      }
    } else {
      TakeUnquoted(&field);
    }
    if (Peek() == ',') {
      Skip();
      continue;
    }
    break;
  }
  // Drops fields left over from a longer row before.
  row->fields.resize(count);
  if (Peek() == '\r') Skip();
  if (Peek() == '\n') Skip();
  ++line_;
  return true;
}

bool ReadCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* why) {
  std::istringstream in{std::string(text)};
  CsvRowReader reader(in);
  rows->clear();
  CsvRow row;
  while (reader.Next(&row, why)) rows->push_back(row);
  // Next returns false at the end and on an error alike; only *why tells them apart.
  return why->empty();
}

}  // namespace pxtool
