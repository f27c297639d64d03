// pxtool insert: adds the records of a CSV text (the format dump writes) to
// a table, each record its own post, in the order of the lines.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CaseFold.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/CsvReader.h"
#include "tools/pxtool/Utf8Path.h"
#include "tools/pxtool/RecordTexts.h"
#include "tools/pxtool/TableArguments.h"

namespace pxtool {
namespace {

// 1 << 30 is 1,073,741,824 bytes. The type is that of gcount(), so ReadText compares signed with
// signed.
constexpr std::streamsize kMaxCsvBytes = std::streamsize{1} << 30;

bool Usage(std::ostream& err, const std::string& why) {
  return UsageError(err, "insert", why);
}

struct InsertArguments {
  std::string table;
  std::string csv;  // empty or "-": standard input
  std::string password;

  bool Parse(const std::vector<std::string>& args, std::ostream& err) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
      const PasswordOption option = ReadPasswordOption(args, &i, &password, "insert", err);
      if (option == PasswordOption::kValueMissing) return false;
      if (option == PasswordOption::kRead) continue;
      const std::string& arg = args[i];
      if (arg.size() > 1 && arg[0] == '-') {
        return Usage(err, "unbekannte Option " + arg);
      } else {
        positional.push_back(arg);
      }
    }
    if (positional.empty()) return Usage(err, "die Tabelle fehlt");
    if (positional.size() > 2) return Usage(err, "zu viele Argumente");
    table = positional[0];
    if (positional.size() == 2) csv = positional[1];
    return true;
  }
};

// Appends the whole input to *text in chunks of 64 KiB. `in` points at std::cin unless a file path
// is given.
bool ReadText(const std::string& path, std::string* text, std::ostream& err) {
  std::istream* in = &std::cin;
  std::ifstream file;
  if (!path.empty() && path != "-") {
    file.open(Utf8Path(path), std::ios::binary);
    if (!file) {
      err << "pxtool: Die Datei '" << path << "' kann nicht gelesen werden.\n";
      return false;
    }
    in = &file;
  }
  // Records for one table, not gigabytes: stop reading well before memory
  // runs out.
  std::string buffer(64 * 1024, '\0');
  // The last read usually comes up short and fails, yet has delivered bytes, so gcount() keeps the
  // loop going for them. 100,000 bytes arrive as 65,536, then 34,464, then 0, which ends it.
  while (in->read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in->gcount()) {
    text->append(buffer.data(), static_cast<size_t>(in->gcount()));
    // Checked after appending, so the text can pass the limit by at most one chunk before reading
    // stops; exactly 1 GiB is accepted.
    if (static_cast<std::streamsize>(text->size()) > kMaxCsvBytes) {
      err << "pxtool: Die Datensätze sind größer als 1 GiB.\n";
      return false;
    }
  }
  return true;
}

// The rows of the CSV text, the first naming the columns.
bool ReadRows(const std::string& csv, std::vector<CsvRow>* rows, std::ostream& err) {
  std::string text;
  if (!ReadText(csv, &text, err)) return false;
  const std::string source =
      csv.empty() || csv == "-" ? std::string("der Standardeingabe") : "'" + csv + "'";
  std::string why;
  if (!ReadCsv(text, rows, &why)) {
    err << "pxtool: Die Datensätze in " << source << " sind kein CSV: " << why << ".\n";
    return false;
  }
  if (rows->empty()) {
    err << "pxtool: In " << source << " fehlt die Kopfzeile mit den Feldnamen.\n";
    return false;
  }
  return true;
}

// The field of each column the header row names, in any letter case.
bool ColumnFields(const std::vector<px::FieldInfo>& fields, const CsvRow& header,
                  std::vector<size_t>* column_field, std::ostream& err) {
  for (const std::string& name : header.fields) {
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const px::FieldInfo& f) {
      return px::EqualsIgnoreCase(f.name, name);
    });
    if (field == fields.end()) {
      err << "pxtool: Die Spalte '" << name << "' ist kein Feld der Tabelle.\n";
      return false;
    }
    const size_t index = static_cast<size_t>(field - fields.begin());
    if (std::find(column_field->begin(), column_field->end(), index) != column_field->end()) {
      err << "pxtool: Das Feld '" << field->name << "' steht zweimal in der Kopfzeile.\n";
      return false;
    }
    column_field->push_back(index);
  }
  return true;
}

// The record of one row; a row refused here has not been posted.
bool RowRecord(px::Table& table, const std::vector<size_t>& column_field, const CsvRow& row,
               const std::string& where, std::vector<uint8_t>* record, std::ostream& err) {
  if (row.fields.size() != column_field.size()) {
    err << where << row.fields.size() << " Spalten statt " << column_field.size() << ".\n";
    return false;
  }
  // Fields the text does not name get what a new record gets: blank or
  // the default of the table's validity checks.
  *record = table.BlankRecord();
  return EncodeTexts(table, column_field, row.fields, record, where, err);
}

}  // namespace

int RunInsert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  InsertArguments arguments;
  if (!arguments.Parse(args, err)) return kExitUsage;
  const auto opened = OpenTable(arguments.table, arguments.password, /*writable=*/true, err);
  if (opened == nullptr) return kExitFailure;
  px::Table& table = *opened;
  std::vector<CsvRow> rows;
  if (!ReadRows(arguments.csv, &rows, err)) return kExitFailure;
  std::vector<size_t> column_field;
  if (!ColumnFields(table.fields(), rows[0], &column_field, err)) return kExitFailure;

  size_t inserted = 0;
  std::vector<uint8_t> record;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::string where = "pxtool: Zeile " + std::to_string(rows[r].line) + ": ";
    if (!RowRecord(table, column_field, rows[r], where, &record, err)) return kExitFailure;
    auto posted = table.Insert(record);
    if (!posted.ok()) {
      err << where << posted.status().message() << "\n";
      ReportRecords(out, inserted, "eingefügt");
      return kExitFailure;
    }
    ++inserted;
  }
  ReportRecords(out, inserted, "eingefügt");
  return kExitOk;
}

}  // namespace pxtool
