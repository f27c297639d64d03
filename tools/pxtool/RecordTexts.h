#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace px {
class Table;
}

namespace pxtool {

// Puts texts[c] into field fields[c] of `record`, each read as ParseValue
// reads it and encoded by the table's codec, so insert and delete refuse a
// value in the same words. False after a line on `err` that begins with
// `where` and says which field or value was refused.
bool EncodeTexts(px::Table& table, const std::vector<size_t>& fields,
                 const std::vector<std::string>& texts, std::vector<uint8_t>* record,
                 const std::string& where, std::ostream& err);

// The line that closes insert and delete, also when they stop early:
// "1 Datensatz eingefügt." with `done` "eingefügt".
void ReportRecords(std::ostream& out, size_t count, const char* done);

}  // namespace pxtool
