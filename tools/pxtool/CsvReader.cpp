#include "tools/pxtool/CsvReader.h"

namespace pxtool {

bool ReadCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* why) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  rows->clear();
  size_t pos = 0;
  size_t line = 1;
  while (pos < text.size()) {
    CsvRow row;
    row.line = line;
    while (true) {
      std::string field;
      if (pos < text.size() && text[pos] == '"') {
        const size_t opened = line;
        ++pos;
        while (true) {
          if (pos >= text.size()) {
            *why = "Zeile " + std::to_string(opened) +
                   ": das Anführungszeichen wird nicht geschlossen";
            return false;
          }
          const char c = text[pos++];
          if (c == '"') {
            if (pos < text.size() && text[pos] == '"') {
              field.push_back('"');
              ++pos;
            } else {
              break;
            }
          } else {
            if (c == '\n') ++line;
            field.push_back(c);
          }
        }
        if (pos < text.size() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n') {
          *why = "Zeile " + std::to_string(line) + ": Text nach dem schließenden Anführungszeichen";
          return false;
        }
      } else {
        while (pos < text.size() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n') {
          field.push_back(text[pos++]);
        }
      }
      row.fields.push_back(std::move(field));
      if (pos < text.size() && text[pos] == ',') {
        ++pos;
        continue;
      }
      break;
    }
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    ++line;
    rows->push_back(std::move(row));
  }
  return true;
}

}  // namespace pxtool
