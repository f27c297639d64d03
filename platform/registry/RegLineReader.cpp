/*
 * Cuts text in memory into lines at each LF, dropping one trailing CR. Lines are views into the
 * caller's text, which must outlive them.
 */
#include "platform/registry/RegLineReader.h"

namespace reg {

std::string_view CutLine(std::string_view text, size_t start, size_t end, bool* had_cr) {
  std::string_view line = text.substr(start, end - start);
  *had_cr = !line.empty() && line.back() == '\r';
  if (*had_cr) line.remove_suffix(1);
  return line;
}

TextLineReader::TextLineReader(std::string_view text) : text_(text) {
  if (!text.empty()) last_byte_ = text.back();
}

bool TextLineReader::Next(std::string_view* line) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) end = text_.size();
  *line = CutLine(text_, pos_, end, &last_line_had_cr_);
  // Skips the LF, so "a\n" gives one line, with no empty one after it.
  pos_ = end + 1;
  return true;
}

}  // namespace reg
