#include "platform/paradox/table/TableFileNames.h"

#include "platform/paradox/commit/RollbackJournal.h"

namespace px {

TableFileNames::TableFileNames(Env& env, const std::string& db_path,
                               const CompanionFiles& companions, const FolderListing& listing)
    : db(db_path),
      primary_index(companions.primary_index),
      validity_checks(companions.validity_checks),
      journal(RollbackJournal::PathFor(env, db_path, listing)),
      env_(env) {}

const std::vector<std::string>& TableFileNames::Resolved() {
  // The journal names the files as they really are, so that it is found and
  // understood under every name of the table.
  if (resolved_.empty()) {
    resolved_.push_back(env_.ResolvedPath(db));
    if (!primary_index.empty()) resolved_.push_back(env_.ResolvedPath(primary_index));
    if (!validity_checks.empty()) resolved_.push_back(env_.ResolvedPath(validity_checks));
  }
  return resolved_;
}

}  // namespace px
