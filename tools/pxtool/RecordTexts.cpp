/*
 * Writes the texts of one record into its bytes, field by field, and words the closing count for
 * the commands that change records.
 */
#include "tools/pxtool/RecordTexts.h"

#include "platform/paradox/table/Table.h"
#include "tools/pxtool/ValueParser.h"

namespace pxtool {

bool EncodeTexts(px::Table& table, const std::vector<size_t>& fields,
                 const std::vector<std::string>& texts, std::vector<uint8_t>* record,
                 const std::string& where, std::ostream& err) {
  px::FieldValue value;
  std::string why;
  // `fields` needs at least as many entries as `texts`. A refusal leaves the earlier fields
  // already written in `record`, so the caller must drop it.
  for (size_t c = 0; c < texts.size(); ++c) {
    const size_t f = fields[c];
    if (!ParseValue(table.fields()[f].type, texts[c], &value, &why)) {
      err << where << "Feld '" << table.fields()[f].name << "': " << why << ".\n";
      return false;
    }
    const px::Status encoded = table.codec().Encode(f, value, *record);
    if (!encoded.ok()) {
      err << where << encoded.message() << "\n";
      return false;
    }
  }
  return true;
}

void ReportRecords(std::ostream& out, size_t count, const char* done) {
  out << count << (count == 1 ? " Datensatz " : " Datensätze ") << done << ".\n";
}

}  // namespace pxtool
