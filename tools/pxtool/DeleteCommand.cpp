// pxtool delete: removes the records with the given keys from a keyed
// table, each record its own post, in the order of the arguments.

#include <numeric>
#include <string>

#include "platform/paradox/table/Table.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/CsvReader.h"
#include "tools/pxtool/RecordTexts.h"
#include "tools/pxtool/TableArguments.h"

namespace pxtool {
namespace {

bool Usage(std::ostream& err, const std::string& why) {
  return UsageError(err, "delete", why);
}

struct DeleteArguments {
  std::string table;
  std::string password;
  std::vector<std::string> keys;

  // The first plain argument is the table and the rest are keys; the password option is looked for
  // at each position up to a '--'.
  bool Parse(const std::vector<std::string>& args, std::ostream& err) {
    for (size_t i = 0; i < args.size(); ++i) {
      const PasswordOption option = ReadPasswordOption(args, &i, &password, "delete", err);
      if (option == PasswordOption::kValueMissing) return false;
      if (option == PasswordOption::kRead) continue;
      const std::string& arg = args[i];
      if (arg == "--") {
        // Keys that begin with '-' follow.
        keys.insert(keys.end(), args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
        break;
      } else if (arg.size() > 1 && arg[0] == '-' && table.empty()) {
        // A leading dash marks an unknown option only before the table is named: in 'delete t 5
        // -3' the -3 is a key.
        return Usage(err, "unbekannte Option " + arg);
      } else if (table.empty()) {
        table = arg;
      } else {
        keys.push_back(arg);
      }
    }
    if (table.empty()) return Usage(err, "die Tabelle fehlt");
    if (keys.empty()) return Usage(err, "kein Schlüssel angegeben");
    return true;
  }
};

// A record that holds `key` in its key fields; a key of several fields is
// one CSV line, as dump writes them.
bool KeyRecord(px::Table& table, const std::string& key, const std::string& where,
               std::vector<uint8_t>* record, std::ostream& err) {
  // ReadCsv splits the key into its parts: '12,"a,b"' gives 12 and a,b. Text with more than one
  // row is no key.
  std::vector<CsvRow> parsed;
  std::string why;
  if (!ReadCsv(key, &parsed, &why) || parsed.size() > 1) {
    err << where << "kein gültiger Schlüssel" << (why.empty() ? "" : ": " + why) << ".\n";
    return false;
  }
  // An empty argument gives no row at all; it stands for one empty field, not for none.
  const std::vector<std::string> parts =
      parsed.empty() ? std::vector<std::string>{""} : parsed[0].fields;
  const size_t key_fields = table.key_field_count();
  if (parts.size() != key_fields) {
    err << where << "die Tabelle hat " << key_fields << " Schlüsselfelder, angegeben sind "
        << parts.size() << ".\n";
    return false;
  }
  // The key fields are the first ones of the table, so a key of two parts fills fields 0 and 1.
  std::vector<size_t> fields(key_fields);
  std::iota(fields.begin(), fields.end(), size_t{0});
  // The record has its full stored size, zeros to begin with; only the key fields are passed on to
  // be filled.
  record->assign(table.header().record_size, 0);
  return EncodeTexts(table, fields, parts, record, where, err);
}

// Builds the search record afresh for each key, so nothing of an earlier key stays in it.
bool DeleteKey(px::Table& table, const std::string& key, const std::string& where,
               std::ostream& err) {
  std::vector<uint8_t> record;
  if (!KeyRecord(table, key, where, &record, err)) return false;
  const px::Status status = table.Delete(0, record);
  if (!status.ok()) {
    err << where << status.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunDelete(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DeleteArguments arguments;
  if (!arguments.Parse(args, err)) return kExitUsage;
  const auto opened = OpenTable(arguments.table, arguments.password, /*writable=*/true, err);
  if (opened == nullptr) return kExitFailure;
  px::Table& table = *opened;
  // Without key fields there is nothing to match a key with, so the call ends before any delete is
  // tried.
  if (table.key_field_count() == 0) {
    err << "pxtool: Die Tabelle '" << arguments.table
        << "' hat keinen Schlüssel; Datensätze lassen sich nicht über ihn löschen.\n";
    return kExitFailure;
  }
  const std::vector<std::string>& keys = arguments.keys;
  size_t deleted = 0;
  // Stops at the first key that fails, and nothing here puts back the records deleted before it.
  // The counter is both index and result: if the second of three keys fails, it is 1, which is
  // reported, and the exit code is kExitFailure.
  for (; deleted < keys.size(); ++deleted) {
    const std::string where =
        "pxtool: Schlüssel " + std::to_string(deleted + 1) + " ('" + keys[deleted] + "'): ";
    if (!DeleteKey(table, keys[deleted], where, err)) break;
  }
  ReportRecords(out, deleted, "gelöscht");
  return deleted == keys.size() ? kExitOk : kExitFailure;
}

}  // namespace pxtool
