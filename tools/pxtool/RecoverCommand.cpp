#include <string>

#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/Table.h"
#include "tools/pxtool/Command.h"
#include "tools/pxtool/TableArguments.h"

namespace pxtool {

// Opening a table for writing is where the engine rolls back the journal of
// a writer that died mid-post (under the write lock, after the checks that
// make a journal trustworthy); recover is that open, and says what it did.
int RunRecover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TableArguments arguments;
  if (!arguments.Parse(args, {}, "recover", err)) return kExitUsage;
  // The journal of the table the open below finds, which may be named in
  // other letter case or by a Windows path.
  px::Env& env = *px::Env::Default();
  const auto mapped = env.MapPath(arguments.table);
  const std::string journal =
      px::RollbackJournal::PathFor(env, mapped.ok() ? mapped.value() : arguments.table);
  px::Status refused;
  const auto table =
      OpenTable(arguments.table, arguments.password, /*writable=*/true, err, &refused);
  if (table == nullptr) {
    // Only a refused journal (kCorrupt: checked before the first write) or
    // a refused open vouches for untouched files; the message of any other
    // failure says itself how far the roll back came.
    if (env.Exists(journal) && refused.code() == px::StatusCode::kCorrupt) {
      err << "pxtool: Das Journal '" << journal
          << "' ist unverändert geblieben; die Tabelle wurde nicht angefasst.\n";
    }
    return kExitFailure;
  }
  if (table->rolled_back_on_open()) {
    out << "Die unterbrochene Änderung der Tabelle '" << arguments.table
        << "' ist zurückgenommen: die Tabelle hat wieder den Stand vor dieser Änderung, das "
           "Journal '"
        << journal << "' ist gelöscht.\n";
  } else {
    out << "Die Tabelle '" << arguments.table
        << "' hat keine unterbrochene Änderung; es war nichts zurückzunehmen.\n";
  }
  return kExitOk;
}

}  // namespace pxtool
