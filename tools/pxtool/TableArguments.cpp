/*
 * Parses the command line shared by the table commands. Parse goes through the arguments once,
 * lets ReadPasswordOption look at each first, then handles --format and the table path. Errors go
 * through UsageError, whose false result is passed on to the caller.
 */
#include "tools/pxtool/TableArguments.h"

#include <algorithm>

namespace pxtool {

bool TableArguments::Parse(const std::vector<std::string>& args,
                           const std::vector<std::string>& formats, const char* command,
                           std::ostream& err) {
  auto fail = [&](const std::string& why) { return UsageError(err, command, why); };
  // The first format offered is the default.
  if (!formats.empty()) format = formats.front();
  for (size_t i = 0; i < args.size(); ++i) {
    // This may move `i` on to the password value, so `arg` is taken after it.
    const PasswordOption password_option = ReadPasswordOption(args, &i, &password, command, err);
    if (password_option == PasswordOption::kValueMissing) return false;
    if (password_option == PasswordOption::kRead) continue;
    const std::string& arg = args[i];
    std::string value;
    if (arg == "--format") {
      if (i + 1 >= args.size()) return fail("bei " + arg + " fehlt der Wert");
      value = args[++i];
    } else if (arg.rfind("--format=", 0) == 0) {
      value = arg.substr(arg.find('=') + 1);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unbekannte Option " + arg);
    } else {
      if (!table.empty()) return fail("nur eine Tabelle ist erlaubt");
      table = arg;
      continue;
    }
    // Checked after the value is read, so a --format without a value is reported as that, even
    // where the command has no formats.
    if (formats.empty()) {
      return fail("--format gibt es hier nicht");
    } else if (std::find(formats.begin(), formats.end(), value) == formats.end()) {
      return fail("unbekanntes Format '" + value + "'");
    } else {
      format = value;
    }
  }
  if (table.empty()) return fail("die Tabelle fehlt");
  return true;
}

bool UsageError(std::ostream& err, const char* command, const std::string& why) {
  err << "pxtool " << command << ": " << why << " (siehe pxtool --help)\n";
  return false;
}

PasswordOption ReadPasswordOption(const std::vector<std::string>& args, size_t* i,
                                  std::string* password, const char* command, std::ostream& err) {
  const std::string& arg = args[*i];
  if (arg == "--password") {
    // The last argument has no successor to read; `*i` stays where it is.
    if (*i + 1 >= args.size()) {
      UsageError(err, command, "bei --password fehlt der Wert");
      return PasswordOption::kValueMissing;
    }
    *password = args[++*i];
    return PasswordOption::kRead;
  }
  if (arg.rfind("--password=", 0) == 0) {
    *password = arg.substr(11);
    return PasswordOption::kRead;
  }
  return PasswordOption::kNotIt;
}

}  // namespace pxtool
