/*
 * Holds the table of subcommands: the name typed after pxtool, the two help texts and the Run
 * function that does the work.
 */
#include "tools/pxtool/Command.h"

namespace pxtool {

const std::vector<Command>& Commands() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. The entries fill Command in member order: name, usage, summary, run.
  static const std::vector<Command> commands = {
      {"info", "TABELLE [--password KENNWORT]",
       "zeigt Kopf, Felder, Prüfungen und Begleitdateien einer Tabelle", RunInfo},
      {"dump", "[--format csv|json] TABELLE [--password KENNWORT]",
       "gibt alle Datensätze in Schlüsselfolge als CSV oder JSON aus", RunDump},
      {"check", "TABELLE [--password KENNWORT]",
       "prüft Kopf, Blockkette, Schlüsselfolge, .PX und .VAL einer Tabelle", RunCheck},
      {"recover", "TABELLE [--password KENNWORT]",
       "nimmt die unterbrochene Änderung eines abgestürzten Programms zurück (Journal)",
       RunRecover},
      {"create", "TABELLE --fields FELDER --key N [--records DATEI.csv] (mehr: create --help)",
       "legt eine Tabelle an und lädt Datensätze aus CSV im Format von dump", RunCreate},
      {"insert", "TABELLE [DATEI.csv|-] [--password KENNWORT]",
       "fügt Datensätze aus CSV im Format von dump ein (ohne Datei: Standardeingabe)", RunInsert},
      {"delete", "TABELLE SCHLÜSSEL... [--password KENNWORT]",
       "löscht die Datensätze mit diesen Schlüsseln (mehrere Felder: eine CSV-Zeile)", RunDelete},
  };
  return commands;
}

}  // namespace pxtool
