// TableWriter's sharing: the write lock around opens, read spans and posts, and
// the roll back of a dead writer's journal.
#include "platform/paradox/table/TableWriter.h"

#include "platform/paradox/commit/BdeLockFiles.h"
#include "platform/paradox/commit/RollbackJournal.h"

namespace px {

Status TableWriter::BeginOpen() {
  opening_ = true;
  Status status = TakeWriteLock(false);
  opening_ = false;
  return status;
}

void TableWriter::EndOpen() {
  locks_.Unlock();
  stale_ = false;  // the open has just read everything, after any roll back
}

void TableWriter::ReleaseWriteLock() {
  if (read_depth_ > 0) {
    locks_.Downgrade();
  } else {
    locks_.Unlock();
  }
}

Status TableWriter::BeginRead() {
  if (read_depth_ > 0) {
    ++read_depth_;
    return Status::Ok();
  }
  PX_RETURN_IF_ERROR(TakeWriteLock(false));
  Status status = ReReadIfChangedUnderLock();
  if (!status.ok()) {
    locks_.Unlock();
    return status;
  }
  // Blocks read outside a span may be older than what the header says now,
  // even when the counters came round to the same values.
  table_.DropCachedBlocks();
  read_depth_ = 1;
  return Status::Ok();
}

void TableWriter::EndRead() {
  if (read_depth_ == 0) return;
  if (--read_depth_ == 0) locks_.Unlock();
}

Status TableWriter::TakeWriteLockToChange(bool exclusive) {
  if (read_only_) {
    return Status(StatusCode::kReadOnly,
                  "Die Tabelle '" + table_.path() + "' ist nur zum Lesen geöffnet.");
  }
  // Checked before anything is written (a dead writer's journal included):
  // the label application's engine would not see it.
  PX_RETURN_IF_ERROR(BdeLockFiles::CheckNotInUse(env_, ResolvedPaths()[0], table_.path()));
  return TakeWriteLock(exclusive);
}

Status TableWriter::TakeWriteLock(bool exclusive) {
  const auto deadline = env_.MonotonicNow() + TableLocks::kWait;
  while (true) {
    Status locked = exclusive ? locks_.LockExclusive() : locks_.LockShared();
    if (!locked.ok()) {
      // A file system without byte-range locks (some network shares) can
      // still be read; only posts and journals need the locks.
      const bool unsupported = locked.code() != StatusCode::kLocked;
      if (unsupported && !exclusive && !env_.Exists(journal_path_)) return Status::Ok();
      return locked;
    }
    if (!env_.Exists(journal_path_)) return Status::Ok();
    // We hold the lock, so no writer is at work: the journal's writer died
    // in the middle of a post, and the table files may be half written.
    if (read_only_) {
      locks_.Unlock();
      return Status(StatusCode::kCorrupt,
                    TableLocks::InterruptedChange(table_.path(), journal_path_) +
                        " Öffnen Sie sie einmal mit Schreibrecht, damit die unvollständige "
                        "Änderung zurückgenommen wird.");
    }
    if (!exclusive) {
      Status exclusive =
          locks_.LockExclusive(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
      if (!exclusive.ok()) {
        // Other readers hold the byte shared: let go, so that two of us
        // never wait for each other, and try again.
        locks_.Unlock();
        if (exclusive.code() != StatusCode::kLocked) return exclusive;
        if (env_.MonotonicNow() >= deadline) return locks_.TableBusy();
        env_.SleepFor(std::chrono::milliseconds(5));
        continue;
      }
    }
    Status rolled_back = RollBackHotJournal();
    if (!rolled_back.ok()) {
      locks_.Unlock();
      return rolled_back;
    }
    if (!exclusive) return locks_.LockShared(std::chrono::milliseconds(0));
    return Status::Ok();
  }
}

Status TableWriter::RollBackHotJournal() {
  stale_ = true;
  Status status = RollbackJournal::RollBack(env_, journal_path_, ResolvedPaths());
  if (status.ok() && opening_) rolled_back_on_open_ = true;
  return status;
}

}  // namespace px
