/*
 * Rolls the journal back into the table files through RollbackJournal and notes it when that
 * succeeds while the table opens.
 */
#include "platform/paradox/table/JournalRecovery.h"

#include "platform/paradox/commit/RollbackJournal.h"

namespace px {

Status JournalRecovery::RollBack() {
  generation_.MarkStale();
  Status status = RollbackJournal::RollBack(env_, names_.journal, names_.Resolved());
  if (status.ok() && opening_) rolled_back_on_open_ = true;
  return status;
}

}  // namespace px
