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

}  // namespace pxtool
