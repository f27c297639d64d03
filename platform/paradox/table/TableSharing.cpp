#include "platform/paradox/table/TableSharing.h"

#include "platform/paradox/commit/BdeLockFiles.h"

namespace px {

TableSharing::TableSharing(WriterHost& table, Env& env, File& db, TableFileNames& names,
                           TableGeneration& generation, JournalRecovery& recovery, bool read_only)
    : table_(table),
      env_(env),
      names_(names),
      generation_(generation),
      recovery_(recovery),
      read_only_(read_only),
      locks_(env, db, names.db) {}

TableSharing::~TableSharing() {
  locks_.UnlockRecord();
}

Status TableSharing::BeginOpen() {
  recovery_.OpenStarts();
  Status status = TakeWriteLock(false);
  recovery_.OpenEnds();
  return status;
}

void TableSharing::EndOpen() {
  locks_.Unlock();
  generation_.MarkOpened();
}

void TableSharing::ReleaseWriteLock() {
  if (read_depth_ > 0) {
    locks_.Downgrade();
  } else {
    locks_.Unlock();
  }
}

Status TableSharing::BeginRead() {
  if (read_depth_ > 0) {
    ++read_depth_;
    return Status::Ok();
  }
  PX_RETURN_IF_ERROR(TakeWriteLock(false));
  Status status = generation_.ReReadIfChanged();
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

void TableSharing::EndRead() {
  if (read_depth_ == 0) return;
  if (--read_depth_ == 0) locks_.Unlock();
}

Status TableSharing::ReReadIfChanged() {
  PX_RETURN_IF_ERROR(TakeWriteLock(false));
  Status status = generation_.ReReadIfChanged();
  ReleaseWriteLock();
  return status;
}

Status TableSharing::TakeWriteLockToChange(bool exclusive) {
  if (read_only_) {
    return Status(StatusCode::kReadOnly,
                  "Die Tabelle '" + table_.path() + "' ist nur zum Lesen geöffnet.");
  }
  // Checked before anything is written (a dead writer's journal included):
  // the label application's engine would not see it.
  PX_RETURN_IF_ERROR(BdeLockFiles::CheckNotInUse(env_, names_.Resolved()[0], table_.path()));
  return TakeWriteLock(exclusive);
}

Status TableSharing::TakeWriteLock(bool exclusive) {
  const auto deadline = env_.MonotonicNow() + TableLocks::kWait;
  while (true) {
    Status locked = exclusive ? locks_.LockExclusive() : locks_.LockShared();
    if (!locked.ok()) {
      // A file system without byte-range locks (some network shares) can
      // still be read; only posts and journals need the locks.
      const bool unsupported = locked.code() != StatusCode::kLocked;
      if (unsupported && !exclusive && !env_.Exists(names_.journal)) return Status::Ok();
      return locked;
    }
    if (!env_.Exists(names_.journal)) return Status::Ok();
    // We hold the lock, so no writer is at work: the journal's writer died
    // in the middle of a post, and the table files may be half written.
    if (read_only_) {
      locks_.Unlock();
      return Status(StatusCode::kCorrupt,
                    TableLocks::InterruptedChange(table_.path(), names_.journal) +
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
    Status rolled_back = recovery_.RollBack();
    if (!rolled_back.ok()) {
      locks_.Unlock();
      return rolled_back;
    }
    if (!exclusive) return locks_.LockShared(std::chrono::milliseconds(0));
    return Status::Ok();
  }
}

}  // namespace px
