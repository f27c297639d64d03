#include "tools/pxtool/Command.h"

namespace pxtool {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"info", "TABELLE [--password KENNWORT]",
       "zeigt Kopf, Felder, Prüfungen und Begleitdateien einer Tabelle", RunInfo},
      {"dump", "[--format csv|json] TABELLE [--password KENNWORT]",
       "gibt alle Datensätze in Schlüsselfolge als CSV oder JSON aus", RunDump},
  };
  return commands;
}

}  // namespace pxtool
