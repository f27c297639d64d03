#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pxtool {

// The arguments that the table commands share: one table path, an optional
// password and an optional output format.
struct TableArguments {
  std::string table;
  std::string password;
  std::string format;  // empty unless the command accepts --format

  // False (after a message on `err`) for anything else, a missing table or a
  // format the command does not offer. `formats` empty: no --format.
  bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& formats,
             const char* command, std::ostream& err);
};

// "pxtool COMMAND: WHY (siehe pxtool --help)" on `err`; false, for a parser
// to return.
bool UsageError(std::ostream& err, const char* command, const std::string& why);

enum class PasswordOption { kNotIt, kRead, kValueMissing };

// Reads "--password KENNWORT" or "--password=KENNWORT" at args[*i] into
// *password, *i then on its last part; kNotIt for any other argument. A
// missing value is a usage error of `command`, said on `err`.
PasswordOption ReadPasswordOption(const std::vector<std::string>& args, size_t* i,
                                  std::string* password, const char* command, std::ostream& err);

}  // namespace pxtool
