#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/create/TableLayout.h"
#include "platform/paradox/text/CaseFold.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/CsvReader.h"
#include "tools/pxtool/FieldListParser.h"
#include "tools/pxtool/SortedRecords.h"
#include "tools/pxtool/Utf8Path.h"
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

// The records of a CSV file, handed out in the table's key order. The file is
// read once, a row at a time; each row becomes its stored record at once, and
// the records are put in order in bounded memory, so that a file of any size
// takes about the same memory.
class CsvRecords : public px::RecordSource {
 public:
  explicit CsvRecords(const px::TableLayout& layout)
      : layout_(layout),
        sorted_(layout.record_size(),
                [&layout](std::span<const uint8_t> a, std::span<const uint8_t> b) {
                  return layout.keyed() ? layout.key_order().Compare(a, b) : 0;
                }) {}

  px::StatusOr<bool> Next(std::vector<px::FieldValue>* values) override {
    std::span<const uint8_t> record;
    size_t line = 0;
    std::string why;
    if (!sorted_.Next(&record, &line, &why)) {
      if (why.empty()) return false;
      return px::Status(px::StatusCode::kIoError, Refusal(why));
    }
    if (layout_.keyed()) {
      const px::KeyOrder& keys = layout_.key_order();
      if (previous_line_ != 0 && keys.Compare(previous_key_, record) == 0) {
        return px::Status(px::StatusCode::kKeyViolation,
                          Refusal("die Zeilen " + std::to_string(previous_line_) + " und " +
                                  std::to_string(line) + " haben denselben Schlüssel"));
      }
      previous_key_.assign(record.begin(), record.begin() + keys.key_length());
    }
    previous_line_ = line;
    PX_RETURN_IF_ERROR(layout_.codec().DecodeRecord(record, values));
    return true;
  }

  // Reads every row and puts the records in order; false after a message on `err`.
  bool Load(const std::string& path, std::ostream& err) {
    path_ = path;
    // A table holds at most 65535 blocks of 32 KiB; a CSV file far larger
    // than that is no table's records.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(Utf8Path(path), error);
    if (!error && size > kMaxCsvBytes) return Fail(err, "die Datei ist größer als 4 GiB");
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) {
      err << "pxtool: Die Datei '" << path << "' kann nicht gelesen werden.\n";
      return false;
    }
    CsvRowReader reader(in);
    CsvRow row;
    std::string why;
    if (!reader.Next(&row, &why)) {
      return Fail(err, why.empty() ? "die Kopfzeile mit den Feldnamen fehlt" : why);
    }
    const auto& fields = layout_.definition().fields;
    std::vector<size_t> column_field;  // field of each column
    for (const std::string& name : row.fields) {
      const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
        return px::EqualsIgnoreCase(f.name, name);
      });
      if (field == fields.end()) {
        return Fail(err, "die Spalte '" + name + "' ist kein Feld der Tabelle");
      }
      const size_t index = static_cast<size_t>(field - fields.begin());
      if (std::find(column_field.begin(), column_field.end(), index) != column_field.end()) {
        return Fail(err, "das Feld '" + field->name + "' steht zweimal in der Kopfzeile");
      }
      column_field.push_back(index);
    }

    std::vector<px::FieldValue> values(fields.size());
    std::vector<uint8_t> record(layout_.record_size());
    while (reader.Next(&row, &why)) {
      const std::string where = "Zeile " + std::to_string(row.line) + ": ";
      if (row.fields.size() != column_field.size()) {
        return Fail(err, where + std::to_string(row.fields.size()) + " Spalten statt " +
                             std::to_string(column_field.size()));
      }
      std::fill(values.begin(), values.end(), px::FieldValue::Null());
      for (size_t c = 0; c < row.fields.size(); ++c) {
        const size_t f = column_field[c];
        if (!ParseValue(fields[f].type, row.fields[c], &values[f], &why)) {
          return Fail(err, where + "Feld '" + fields[f].name + "': " + why);
        }
      }
      // The record as stored: its key decides the order.
      std::fill(record.begin(), record.end(), 0);
      for (size_t f = 0; f < fields.size(); ++f) {
        px::Status encoded = layout_.codec().Encode(f, values[f], record);
        if (!encoded.ok()) return Fail(err, where + encoded.message());
      }
      if (!sorted_.Add(record, row.line, &why)) return Fail(err, why);
    }
    if (!why.empty()) return Fail(err, why);
    if (!sorted_.Finish(&why)) return Fail(err, why);
    return true;
  }

  size_t size() const { return sorted_.size(); }

 private:
  std::string Refusal(const std::string& why) const {
    return "Die Datensätze in '" + path_ + "' passen nicht: " + why + ".";
  }
  bool Fail(std::ostream& err, const std::string& why) const {
    err << "pxtool: " << Refusal(why) << "\n";
    return false;
  }

  const px::TableLayout& layout_;
  std::string path_;
  SortedRecords sorted_;
  std::vector<uint8_t> previous_key_;
  size_t previous_line_ = 0;  // 0: none yet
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
  CsvRecords records(layout.value());
  if (!arguments.records.empty() && !records.Load(arguments.records, err)) {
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
