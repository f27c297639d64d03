// pxtool delete: removes the records with the given keys from a keyed
// table, each record its own post, in the order of the arguments.

#include <string>

#include "platform/paradox/table/Table.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/CsvReader.h"
#include "tools/pxtool/ValueParser.h"

namespace pxtool {

int RunDelete(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string table_path;
  std::string password;
  std::vector<std::string> keys;
  const auto usage = [&](const std::string& why) {
    err << "pxtool delete: " << why << " (siehe pxtool --help)\n";
    return kExitUsage;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--password") {
      if (i + 1 >= args.size()) return usage("bei --password fehlt der Wert");
      password = args[++i];
    } else if (arg.rfind("--password=", 0) == 0) {
      password = arg.substr(11);
    } else if (arg == "--") {
      // Keys that begin with '-' follow.
      keys.insert(keys.end(), args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-' && table_path.empty()) {
      return usage("unbekannte Option " + arg);
    } else if (table_path.empty()) {
      table_path = arg;
    } else {
      keys.push_back(arg);
    }
  }
  if (table_path.empty()) return usage("die Tabelle fehlt");
  if (keys.empty()) return usage("kein Schlüssel angegeben");

  const auto opened = OpenTable(table_path, password, /*writable=*/true, err);
  if (opened == nullptr) return kExitFailure;
  px::Table& table = *opened;
  const size_t key_fields = table.key_field_count();
  if (key_fields == 0) {
    err << "pxtool: Die Tabelle '" << table_path
        << "' hat keinen Schlüssel; Datensätze lassen sich nicht über ihn löschen.\n";
    return kExitFailure;
  }

  size_t deleted = 0;
  const auto report = [&] {
    out << deleted << (deleted == 1 ? " Datensatz" : " Datensätze") << " gelöscht.\n";
  };
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::string where =
        "pxtool: Schlüssel " + std::to_string(k + 1) + " ('" + keys[k] + "'): ";
    // A key of several fields is one CSV line, as dump writes them.
    std::vector<CsvRow> parsed;
    std::string why;
    if (!ReadCsv(keys[k], &parsed, &why) || parsed.size() > 1) {
      err << where << "kein gültiger Schlüssel" << (why.empty() ? "" : ": " + why) << ".\n";
      report();
      return kExitFailure;
    }
    const std::vector<std::string> parts =
        parsed.empty() ? std::vector<std::string>{""} : parsed[0].fields;
    if (parts.size() != key_fields) {
      err << where << "die Tabelle hat " << key_fields << " Schlüsselfelder, angegeben sind "
          << parts.size() << ".\n";
      report();
      return kExitFailure;
    }
    std::vector<uint8_t> record(table.header().record_size, 0);
    for (size_t f = 0; f < key_fields; ++f) {
      px::FieldValue value;
      if (!ParseValue(table.fields()[f].type, parts[f], &value, &why)) {
        err << where << "Feld '" << table.fields()[f].name << "': " << why << ".\n";
        report();
        return kExitFailure;
      }
      const px::Status encoded = table.codec().Encode(f, value, record);
      if (!encoded.ok()) {
        err << where << encoded.message() << "\n";
        report();
        return kExitFailure;
      }
    }
    const px::Status status = table.Delete(0, record);
    if (!status.ok()) {
      err << where << status.message() << "\n";
      report();
      return kExitFailure;
    }
    ++deleted;
  }
  report();
  return kExitOk;
}

}  // namespace pxtool
