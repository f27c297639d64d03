#pragma once

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/TableFileNames.h"
#include "platform/paradox/table/TableGeneration.h"

namespace px {

// Rolls back the journal of a writer that died in the middle of a post,
// whenever the write lock finds one (TableSharing::TakeWriteLock), and
// remembers whether the open did (pxtool recover says so).
class JournalRecovery {
 public:
  JournalRecovery(Env& env, TableFileNames& names, TableGeneration& generation)
      : env_(env), names_(names), generation_(generation) {}

  // A roll back between these is the open's.
  void OpenStarts() { opening_ = true; }
  void OpenEnds() { opening_ = false; }
  bool rolled_back_on_open() const { return rolled_back_on_open_; }

  // The caller holds the write lock exclusively. The table files may change,
  // so what the handle holds of them is stale afterwards, even on failure.
  Status RollBack();

 private:
  Env& env_;
  TableFileNames& names_;
  TableGeneration& generation_;
  bool opening_ = false;
  bool rolled_back_on_open_ = false;
};

}  // namespace px
