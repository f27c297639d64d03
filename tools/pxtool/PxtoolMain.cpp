// pxtool: inspects Paradox tables with the engine of the importer.

#include <iostream>
#include <string>
#include <vector>

#include "tools/pxtool/Command.h"
#include "tools/pxtool/SystemStart.h"

namespace {

void PrintHelp(std::ostream& out) {
  out << "Aufruf: pxtool BEFEHL [ARGUMENTE]\n\n"
         "Befehle:\n";
  for (const auto& command : pxtool::Commands()) {
    out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << "\n";
  }
  out << "\n  --help  zeigt diese Hilfe\n\n"
         "Rückgabewerte: 0 Erfolg, 1 Fehler, 2 falscher Aufruf.\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the help or a command touches the streams, so that their bytes pass unchanged
  // from the start.
  pxtool::UseBinaryStandardStreams();
  const std::vector<std::string> args = pxtool::CommandLineArguments(argc, argv);
  // A call without a command is an error: help on stderr, exit code 2. Help that was asked for
  // goes to stdout with code 0.
  if (args.empty()) {
    PrintHelp(std::cerr);
    return pxtool::kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return pxtool::kExitOk;
  }
  for (const auto& command : pxtool::Commands()) {
    if (args[0] == command.name) {
      // The command gets its arguments without its own name: `info a.db` passes just "a.db".
      return command.run({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
  }
  std::cerr << "pxtool: unbekannter Befehl '" << args[0] << "' (siehe pxtool --help)\n";
  return pxtool::kExitUsage;
}
