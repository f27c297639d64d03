#include <string>

#include "platform/paradox/check/TableChecker.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/TableArguments.h"

namespace pxtool {

// Findings go to standard output, one a line, so that a script can count or
// compare them; only a table that cannot be checked at all is an error.
// Findings that are no damage come as notes ("Hinweis: ") and leave the
// exit code 0.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TableArguments arguments;
  if (!arguments.Parse(args, {}, "check", err)) return kExitUsage;
  px::CheckOptions options;
  options.password = arguments.password;
  auto findings = px::CheckTable(*px::Env::Default(), arguments.table, options);
  if (!findings.ok()) {
    err << "pxtool: " << findings.status().message() << "\n";
    return kExitFailure;
  }
  if (findings->empty()) {
    out << "Keine Befunde: die Tabelle '" << arguments.table << "' ist in Ordnung.\n";
    return kExitOk;
  }
  bool damaged = false;
  for (const px::Finding& finding : findings.value()) {
    damaged = damaged || px::IsDamage(finding.kind);
    out << (px::IsDamage(finding.kind) ? "" : "Hinweis: ") << finding.message << "\n";
    if (finding.kind == px::FindingKind::kInterruptedChange) {
      out << "Abhilfe: 'pxtool recover " << arguments.table
          << "' nimmt die unvollständige Änderung zurück; danach die Tabelle erneut prüfen.\n";
    }
  }
  if (damaged) return kExitFailure;
  out << "Keine Schäden: die Tabelle '" << arguments.table << "' ist in Ordnung.\n";
  return kExitOk;
}

}  // namespace pxtool
