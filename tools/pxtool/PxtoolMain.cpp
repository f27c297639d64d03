// pxtool: inspects Paradox tables with the engine of the importer.

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>
#endif

#include "tools/pxtool/Command.h"

namespace {

// The arguments in UTF-8, the program's text everywhere. Windows passes argv
// in the ANSI code page, so there they are taken from the wide command line.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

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
#ifdef _WIN32
  // Dumps are bytes: a text-mode stream would turn each line end into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const std::vector<std::string> args = Arguments(argc, argv);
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
      return command.run({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
  }
  std::cerr << "pxtool: unbekannter Befehl '" << args[0] << "' (siehe pxtool --help)\n";
  return pxtool::kExitUsage;
}
