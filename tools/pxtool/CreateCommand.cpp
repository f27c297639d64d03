#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/paradox/CaseFold.h"
#include "platform/paradox/TableCreator.h"
#include "platform/paradox/TableLayout.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/Utf8Path.h"
#include "tools/pxtool/CsvReader.h"
#include "tools/pxtool/FieldListParser.h"
#include "tools/pxtool/ValueParser.h"

namespace pxtool {
namespace {

constexpr const char* kFieldHelp =
    "Felder: NAME:TYP[!][=WERT],... mit TYP A<n> (Text), S, I, + (Zähler), N, $, #<n> (BCD mit "
    "n Nachkommastellen), L, D, T, @, Y<n> (Bytes), M<n>, F<n>, B<n>, O<n>, G<n> (BLOB, n Bytes "
    "im Datensatz); ! Pflichtfeld, =WERT Vorgabewert (wie dump ihn schreibt).\n"
    "Die CSV-Datei hat das Format von dump --format csv: eine Kopfzeile mit Feldnamen, leere "
    "Felder sind leer; pxtool sortiert die Datensätze nach dem Schlüssel.\n";

constexpr uintmax_t kMaxCsvBytes = uintmax_t{4} << 30;

struct CreateArguments {
  std::string table;
  px::TableSpec definition;
  std::string records;  // CSV path; empty: none
};

bool ParseNumber(const std::string& text, int* out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

// False after a message on `err` for anything that is not a valid call.
bool Parse(const std::vector<std::string>& args, CreateArguments* parsed, std::ostream& err) {
  auto fail = [&](const std::string& why) {
    err << "pxtool create: " << why << " (siehe pxtool create --help)\n";
    return false;
  };
  static const char* const kOptions[] = {"--fields",   "--key",  "--level",    "--block-size",
                                         "--codepage", "--sort", "--password", "--records"};
  std::map<std::string, std::string> values;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-') return fail("unbekannte Option " + arg);
      if (!parsed->table.empty()) return fail("nur eine Tabelle ist erlaubt");
      parsed->table = arg;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    if (std::find(std::begin(kOptions), std::end(kOptions), option) == std::end(kOptions)) {
      return fail("unbekannte Option " + option);
    }
    if (values.count(option)) return fail(option + " ist doppelt angegeben");
    if (equals != std::string::npos) {
      values[option] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      values[option] = args[++i];
    } else {
      return fail("bei " + option + " fehlt der Wert");
    }
  }
  if (parsed->table.empty()) return fail("die Tabelle fehlt");
  if (!values.count("--fields")) return fail("--fields fehlt");
  if (!values.count("--key")) return fail("--key fehlt (0 für eine Tabelle ohne Schlüssel)");

  px::TableSpec& t = parsed->definition;
  std::string why;
  if (!ParseFieldList(values["--fields"], &t.fields, &why)) return fail("--fields: " + why);
  int number = 0;
  if (!ParseNumber(values["--key"], &number) || number < 0) {
    return fail("--key erwartet die Zahl der Schlüsselfelder");
  }
  t.key_field_count = static_cast<size_t>(number);
  if (values.count("--level")) {
    const std::string& level = values["--level"];
    if (level == "7") {
      t.level = px::TableLevel::k7;
    } else if (level == "5") {
      t.level = px::TableLevel::k5;
    } else if (level == "4") {
      t.level = px::TableLevel::k4;
    } else {
      return fail("--level kennt 4, 5 und 7");
    }
  }
  if (values.count("--block-size")) {
    if (!ParseNumber(values["--block-size"], &number) || number < 1024 || number % 1024 != 0) {
      return fail("--block-size erwartet Bytes: 1024, 2048, 4096, 8192, 16384 oder 32768");
    }
    t.block_size_kib = static_cast<uint32_t>(number / 1024);
  }
  if (values.count("--codepage")) {
    if (!ParseNumber(values["--codepage"], &number) || number <= 0) {
      return fail("--codepage erwartet eine Zahl wie 1252 oder 850");
    }
    t.code_page = number;
  }
  // Without --sort the driver follows the code page: Windows ANSI gets
  // DBWINUS0, any other the binary 'ascii' order.
  if (values.count("--sort")) {
    t.language_driver = values["--sort"];
  } else {
    t.language_driver = t.code_page == 0 || t.code_page == 1252 ? "DBWINUS0" : "ascii";
  }
  t.password = values["--password"];
  parsed->records = values["--records"];
  return true;
}

// The records of a CSV file, in the table's key order.
class CsvRecords : public px::RecordSource {
 public:
  px::StatusOr<bool> Next(std::vector<px::FieldValue>* values) override {
    if (next_ == rows_.size()) return false;
    *values = std::move(rows_[order_[next_++]].values);
    return true;
  }

  // Reads and sorts; false after a message on `err`.
  bool Load(const std::string& path, const px::TableLayout& layout, std::ostream& err) {
    // A table holds at most 65535 blocks of 32 KiB; a CSV file far larger
    // than that is no table's records, and is not read into memory.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(Utf8Path(path), error);
    if (!error && size > kMaxCsvBytes) {
      return Fail(err, path, "die Datei ist größer als 4 GiB");
    }
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) {
      err << "pxtool: Die Datei '" << path << "' kann nicht gelesen werden.\n";
      return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<CsvRow> csv;
    std::string why;
    if (!ReadCsv(text, &csv, &why)) return Fail(err, path, why);
    if (csv.empty()) return Fail(err, path, "die Kopfzeile mit den Feldnamen fehlt");

    const auto& fields = layout.definition().fields;
    std::vector<size_t> column_field;  // field of each column
    for (const std::string& name : csv[0].fields) {
      const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
        return px::EqualsIgnoreCase(f.name, name);
      });
      if (field == fields.end()) {
        return Fail(err, path, "die Spalte '" + name + "' ist kein Feld der Tabelle");
      }
      const size_t index = static_cast<size_t>(field - fields.begin());
      if (std::find(column_field.begin(), column_field.end(), index) != column_field.end()) {
        return Fail(err, path, "das Feld '" + field->name + "' steht zweimal in der Kopfzeile");
      }
      column_field.push_back(index);
    }

    std::vector<uint8_t> record(layout.record_size());
    for (size_t r = 1; r < csv.size(); ++r) {
      const CsvRow& line = csv[r];
      const std::string where = "Zeile " + std::to_string(line.line) + ": ";
      if (line.fields.size() != column_field.size()) {
        return Fail(err, path,
                    where + std::to_string(line.fields.size()) + " Spalten statt " +
                        std::to_string(column_field.size()));
      }
      Row row;
      row.line = line.line;
      row.values.resize(fields.size());
      for (size_t c = 0; c < line.fields.size(); ++c) {
        const size_t f = column_field[c];
        if (!ParseValue(fields[f].type, line.fields[c], &row.values[f], &why)) {
          return Fail(err, path, where + "Feld '" + fields[f].name + "': " + why);
        }
      }
      // The key as stored decides the order.
      std::fill(record.begin(), record.end(), 0);
      for (size_t f = 0; f < layout.definition().key_field_count; ++f) {
        px::Status encoded = layout.codec().Encode(f, row.values[f], record);
        if (!encoded.ok()) return Fail(err, path, where + encoded.message());
      }
      row.key.assign(record.begin(), record.begin() + layout.key_order().key_length());
      rows_.push_back(std::move(row));
    }
    order_.resize(rows_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    if (!layout.keyed()) return true;
    const px::KeyOrder& keys = layout.key_order();
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
      return keys.Compare(rows_[a].key, rows_[b].key) < 0;
    });
    for (size_t i = 1; i < order_.size(); ++i) {
      const Row& a = rows_[order_[i - 1]];
      const Row& b = rows_[order_[i]];
      if (keys.Compare(a.key, b.key) == 0) {
        return Fail(err, path,
                    "die Zeilen " + std::to_string(a.line) + " und " + std::to_string(b.line) +
                        " haben denselben Schlüssel");
      }
    }
    return true;
  }

  size_t size() const { return rows_.size(); }

 private:
  struct Row {
    size_t line = 0;
    std::vector<px::FieldValue> values;
    std::vector<uint8_t> key;
  };

  static bool Fail(std::ostream& err, const std::string& path, const std::string& why) {
    err << "pxtool: Die Datensätze in '" << path << "' passen nicht: " << why << ".\n";
    return false;
  }

  std::vector<Row> rows_;
  std::vector<size_t> order_;
  size_t next_ = 0;
};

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
  const px::TableSpec& definition = arguments.definition;
  auto layout = px::TableLayout::Plan(arguments.table, definition);
  if (!layout.ok()) {
    err << "pxtool: " << layout.status().message() << "\n";
    return kExitFailure;
  }
  CsvRecords records;
  if (!arguments.records.empty() && !records.Load(arguments.records, layout.value(), err)) {
    return kExitFailure;
  }
  const px::Status created = px::CreateTable(*px::Env::Default(), arguments.table, definition,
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
