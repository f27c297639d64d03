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
#include "tools/pxtool/ValueParser.h"

namespace pxtool {
namespace {

constexpr std::streamsize kMaxCsvBytes = std::streamsize{1} << 30;

bool Usage(std::ostream& err, const std::string& why) {
  err << "pxtool insert: " << why << " (siehe pxtool --help)\n";
  return false;
}

struct InsertArguments {
  std::string table;
  std::string csv;  // empty or "-": standard input
  std::string password;

  bool Parse(const std::vector<std::string>& args, std::ostream& err) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (arg == "--password") {
        if (i + 1 >= args.size()) return Usage(err, "bei --password fehlt der Wert");
        password = args[++i];
      } else if (arg.rfind("--password=", 0) == 0) {
        password = arg.substr(11);
      } else if (arg.size() > 1 && arg[0] == '-') {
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
  while (in->read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in->gcount()) {
    text->append(buffer.data(), static_cast<size_t>(in->gcount()));
    if (static_cast<std::streamsize>(text->size()) > kMaxCsvBytes) {
      err << "pxtool: Die Datensätze sind größer als 1 GiB.\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int RunInsert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  InsertArguments arguments;
  if (!arguments.Parse(args, err)) return kExitUsage;
  const auto opened = OpenTable(arguments.table, arguments.password, /*writable=*/true, err);
  if (opened == nullptr) return kExitFailure;
  px::Table& table = *opened;
  const auto& fields = table.fields();

  std::string text;
  if (!ReadText(arguments.csv, &text, err)) return kExitFailure;
  const std::string source = arguments.csv.empty() || arguments.csv == "-"
                                 ? std::string("der Standardeingabe")
                                 : "'" + arguments.csv + "'";
  std::vector<CsvRow> rows;
  std::string why;
  if (!ReadCsv(text, &rows, &why)) {
    err << "pxtool: Die Datensätze in " << source << " sind kein CSV: " << why << ".\n";
    return kExitFailure;
  }
  if (rows.empty()) {
    err << "pxtool: In " << source << " fehlt die Kopfzeile mit den Feldnamen.\n";
    return kExitFailure;
  }
  std::vector<size_t> column_field;
  for (const std::string& name : rows[0].fields) {
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const px::FieldInfo& f) {
      return px::EqualsIgnoreCase(f.name, name);
    });
    if (field == fields.end()) {
      err << "pxtool: Die Spalte '" << name << "' ist kein Feld der Tabelle.\n";
      return kExitFailure;
    }
    const size_t index = static_cast<size_t>(field - fields.begin());
    if (std::find(column_field.begin(), column_field.end(), index) != column_field.end()) {
      err << "pxtool: Das Feld '" << field->name << "' steht zweimal in der Kopfzeile.\n";
      return kExitFailure;
    }
    column_field.push_back(index);
  }

  size_t inserted = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::string where = "pxtool: Zeile " + std::to_string(row.line) + ": ";
    if (row.fields.size() != column_field.size()) {
      err << where << row.fields.size() << " Spalten statt " << column_field.size() << ".\n";
      return kExitFailure;
    }
    // Fields the text does not name get what a new record gets: blank or
    // the default of the table's validity checks.
    std::vector<uint8_t> record = table.BlankRecord();
    for (size_t c = 0; c < row.fields.size(); ++c) {
      const size_t f = column_field[c];
      px::FieldValue value;
      if (!ParseValue(fields[f].type, row.fields[c], &value, &why)) {
        err << where << "Feld '" << fields[f].name << "': " << why << ".\n";
        return kExitFailure;
      }
      const px::Status encoded = table.codec().Encode(f, value, record);
      if (!encoded.ok()) {
        err << where << encoded.message() << "\n";
        return kExitFailure;
      }
    }
    auto posted = table.Insert(record);
    if (!posted.ok()) {
      err << where << posted.status().message() << "\n";
      out << inserted << (inserted == 1 ? " Datensatz" : " Datensätze") << " eingefügt.\n";
      return kExitFailure;
    }
    ++inserted;
  }
  out << inserted << (inserted == 1 ? " Datensatz" : " Datensätze") << " eingefügt.\n";
  return kExitOk;
}

}  // namespace pxtool
