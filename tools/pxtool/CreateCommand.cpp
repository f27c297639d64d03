/*
 * Creates a new table from command line options and, if asked, fills it with the records of a CSV
 * file. RunCreate has Parse turn the arguments into a table definition, lets TableLayout plan the
 * file from it, loads the CSV against that layout and only then calls CreateTable. Parse first
 * gathers the raw option texts in a map, then checks and converts them one by one. A bad call ends
 * with kExitUsage, a failure of the later steps with kExitFailure, in both cases after a German
 * message.
 */
#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/create/TableLayout.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/CsvRecordSource.h"
#include "tools/pxtool/FieldListParser.h"

namespace pxtool {
namespace {

constexpr const char* kFieldHelp =
    "Felder: NAME:TYP[!][=WERT],... mit TYP A<n> (Text), S, I, + (Zähler), N, $, #<n> (BCD mit "
    "n Nachkommastellen), L, D, T, @, Y<n> (Bytes), M<n>, F<n>, B<n>, O<n>, G<n> (BLOB, n Bytes "
    "im Datensatz); ! Pflichtfeld, =WERT Vorgabewert (wie dump ihn schreibt).\n"
    "Die CSV-Datei hat das Format von dump --format csv: eine Kopfzeile mit Feldnamen, leere "
    "Felder sind leer; pxtool sortiert die Datensätze nach dem Schlüssel.\n";

struct CreateArguments {
  std::string table;
  px::TableSpec definition;
  std::string records;  // CSV path; empty: none
};

// The whole text must be a decimal number that fits an int: '12x' stops before the end, an empty
// text has no digits and 99999999999 overflows, and each of these gives false.
bool ParseNumber(const std::string& text, int* out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

// The result is false in every case, so a check can print its message and leave the function in
// one return statement.
bool Usage(std::ostream& err, const std::string& why) {
  err << "pxtool create: " << why << " (siehe pxtool create --help)\n";
  return false;
}

// The table and the value of each option given, each option at most once.
bool CollectOptions(const std::vector<std::string>& args, std::string* table,
                    std::map<std::string, std::string>* values, std::ostream& err) {
  static const char* const kOptions[] = {"--fields",   "--key",  "--level",    "--block-size",
                                         "--codepage", "--sort", "--password", "--records"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-') return Usage(err, "unbekannte Option " + arg);
      if (!table->empty()) return Usage(err, "nur eine Tabelle ist erlaubt");
      *table = arg;
      continue;
    }
    // Both '--key=2' and '--key 2' are taken. Without '=' find gives npos and substr keeps the
    // whole argument.
    const size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    if (std::find(std::begin(kOptions), std::end(kOptions), option) == std::end(kOptions)) {
      return Usage(err, "unbekannte Option " + option);
    }
    if (values->count(option)) return Usage(err, option + " ist doppelt angegeben");
    // The split is at the first '=', so a value may hold more of them: '--fields=A:S=5' gives the
    // value 'A:S=5'. In the other form the next argument is taken as it stands, even with a
    // leading dash.
    if (equals != std::string::npos) {
      (*values)[option] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      (*values)[option] = args[++i];
    } else {
      return Usage(err, "bei " + option + " fehlt der Wert");
    }
  }
  return true;
}

bool ParseLevel(const std::string& text, px::TableLevel* level) {
  if (text == "7") {
    *level = px::TableLevel::k7;
  } else if (text == "5") {
    *level = px::TableLevel::k5;
  } else if (text == "4") {
    *level = px::TableLevel::k4;
  } else {
    return false;
  }
  return true;
}

// The options that shape the file: level, block size, code page and the
// sort order that goes with it.
bool ApplyFileOptions(std::map<std::string, std::string>& values, px::TableSpec* t,
                      std::ostream& err) {
  // count comes before [] because [] would add an empty entry for an option not given. Without the
  // option the level of the definition stays as it is.
  if (values.count("--level") && !ParseLevel(values["--level"], &t->level)) {
    return Usage(err, "--level kennt 4, 5 und 7");
  }
  int number = 0;
  if (values.count("--block-size")) {
    if (!ParseNumber(values["--block-size"], &number) || number < 1024 || number % 1024 != 0) {
      return Usage(err, "--block-size erwartet Bytes: 1024, 2048, 4096, 8192, 16384 oder 32768");
    }
    // The definition counts in KiB: 4096 bytes become 4.
    t->block_size_kib = static_cast<uint32_t>(number / 1024);
  }
  if (values.count("--codepage")) {
    if (!ParseNumber(values["--codepage"], &number) || number <= 0) {
      return Usage(err, "--codepage erwartet eine Zahl wie 1252 oder 850");
    }
    t->code_page = number;
  }
  // Without --sort the driver follows the code page: Windows ANSI gets
  // DBWINUS0, any other the binary 'ascii' order.
  if (values.count("--sort")) {
    t->language_driver = values["--sort"];
  } else {
    // Runs after the code page is set, since it reads it. --codepage refuses 0, so a 0 here is the
    // definition's own value and counts as Windows ANSI; 850 gives 'ascii'.
    t->language_driver = t->code_page == 0 || t->code_page == 1252 ? "DBWINUS0" : "ascii";
  }
  return true;
}

// False after a message on `err` for anything that is not a valid call.
bool Parse(const std::vector<std::string>& args, CreateArguments* parsed, std::ostream& err) {
  std::map<std::string, std::string> values;
  if (!CollectOptions(args, &parsed->table, &values, err)) return false;
  if (parsed->table.empty()) return Usage(err, "die Tabelle fehlt");
  if (!values.count("--fields")) return Usage(err, "--fields fehlt");
  if (!values.count("--key")) return Usage(err, "--key fehlt (0 für eine Tabelle ohne Schlüssel)");

  px::TableSpec& t = parsed->definition;
  std::string why;
  if (!ParseFieldList(values["--fields"], &t.fields, &why)) return Usage(err, "--fields: " + why);
  int key = 0;
  // A negative count is refused before the cast to size_t would make it a huge one.
  if (!ParseNumber(values["--key"], &key) || key < 0) {
    return Usage(err, "--key erwartet die Zahl der Schlüsselfelder");
  }
  t.key_field_count = static_cast<size_t>(key);
  if (!ApplyFileOptions(values, &t, err)) return false;
  t.password = values["--password"];
  parsed->records = values["--records"];
  return true;
}

}  // namespace

int RunCreate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << "Aufruf: pxtool create TABELLE --fields FELDER --key N [--level 7|5|4] "
           "[--block-size BYTES] [--codepage N] [--sort TREIBER] [--password KENNWORT] "
           "[--records DATEI.csv]\n"
        << kFieldHelp;
    return kExitOk;
  }
  CreateArguments arguments;
  if (!Parse(args, &arguments, err)) return kExitUsage;
  auto layout = px::TableLayout::Plan(arguments.table, arguments.definition);
  if (!layout.ok()) {
    err << "pxtool: " << layout.status().message() << "\n";
    return kExitFailure;
  }
  // The source keeps a reference to the layout, so the layout has to live until CreateTable is
  // done.
  CsvRecordSource records(layout.value());
  if (!arguments.records.empty() && !records.Load(arguments.records, err)) {
    return kExitFailure;
  }
  // CreateTable gets the source only after Load has succeeded; without --records it gets no source
  // at all.
  const px::Status created = px::CreateTable(*px::Env::Default(), layout.value(),
                                             arguments.records.empty() ? nullptr : &records);
  if (!created.ok()) {
    err << "pxtool: " << created.message() << "\n";
    return kExitFailure;
  }
  out << "Die Tabelle '" << arguments.table << "' ist angelegt (" << records.size()
      << " Datensätze).\n";
  return kExitOk;
}

}  // namespace pxtool
