/*
 * Runs the one-byte locks that let programs take turns at a table. Shared and exclusive requests
 * both pass through Queued, which takes the queue byte, waits for the write lock by way of Retry
 * and then lets the queue go; held_ records the mode that was reached. Record locks go another
 * way: one attempt, no queue, and an immediate answer.
 */
#include "platform/paradox/commit/TableLocks.h"

#include <algorithm>

namespace px {

Status TableLocks::TableBusy() const {
  return Status(StatusCode::kLocked, "Die Tabelle '" + path_ +
                                         "' wird gerade von einem anderen Programm geändert. "
                                         "Bitte versuchen Sie es gleich noch einmal.");
}

// Whole seconds only: 30000 ms reads as 30, 1500 ms as 1.
Status TableLocks::TableBeingRead(std::chrono::milliseconds waited) const {
  return Status(StatusCode::kLocked,
                "Die Tabelle '" + path_ + "' wird gerade von einem anderen Programm gelesen; die "
                "Änderung hat " + std::to_string(waited.count() / 1000) +
                    " Sekunden darauf gewartet. Bitte versuchen Sie es noch einmal, wenn das "
                    "andere Programm fertig ist.");
}

Status TableLocks::RecordBusy() const {
  return Status(StatusCode::kLocked,
                "Der Datensatz ist von einem anderen Benutzer gesperrt (Tabelle '" + path_ + "').");
}

// Tries at least once, even with the deadline already past, so a wait of zero means a single
// attempt. Only kLocked is worth repeating; another error goes straight back. The naps run 1, 2,
// 4, 5, 5 ms, and the last may overshoot the deadline slightly.
Status TableLocks::Retry(uint64_t offset, LockKind kind,
                         std::chrono::steady_clock::time_point deadline) {
  // A post takes a few milliseconds; short naps keep the wait close to it.
  auto nap = std::chrono::milliseconds(1);
  while (true) {
    Status status = db_.Lock(offset, 1, kind);
    if (status.ok()) return status;
    if (status.code() != StatusCode::kLocked) return status;
    if (env_.MonotonicNow() >= deadline) return TableBusy();
    env_.SleepFor(nap);
    nap = std::min(nap * 2, std::chrono::milliseconds(5));
  }
}

Status TableLocks::LockShared(std::chrono::milliseconds wait) {
  return Queued(LockKind::kShared, wait, wait);
}

Status TableLocks::LockExclusive(std::chrono::milliseconds wait,
                                 std::chrono::milliseconds reader_wait) {
  return Queued(LockKind::kExclusive, wait, reader_wait);
}

// Probes with a shared lock, which an exclusive holder would refuse. The early return matters:
// probing while we hold the byte shared would end in an Unlock that drops our own hold.
bool TableLocks::OnlyReadersHoldIt() {
  // Our own shared hold, converting to exclusive, fails only on readers.
  if (held_ == Held::kShared) return true;
  if (!db_.Lock(kWriteLockOffset, 1, LockKind::kShared).ok()) return false;
  (void)db_.Unlock(kWriteLockOffset, 1);
  return true;
}

Status TableLocks::Queued(LockKind kind, std::chrono::milliseconds wait,
                          std::chrono::milliseconds reader_wait) {
  const auto start = env_.MonotonicNow();
  // Readers queue shared (a handle open for reading cannot lock exclusively):
  // they keep writers out of the queue, not each other.
  PX_RETURN_IF_ERROR(Retry(kQueueOffset, kind, start + wait));
  // Both waits share one start: 400 ms spent in the queue leave 600 of 1000 here.
  Status status = Retry(kWriteLockOffset, kind, start + wait);
  // Holding the queue, a post waits out the readers in front of it.
  if (status.code() == StatusCode::kLocked && kind == LockKind::kExclusive &&
      reader_wait > wait && OnlyReadersHoldIt()) {
    status = Retry(kWriteLockOffset, kind, start + reader_wait);
    // Asked again because a writer may have replaced the readers meanwhile; then Retry's "being
    // changed" text stands.
    if (status.code() == StatusCode::kLocked && OnlyReadersHoldIt()) {
      status = TableBeingRead(reader_wait);
    }
  }
  (void)db_.Unlock(kQueueOffset, 1);
  if (status.ok()) held_ = kind == LockKind::kExclusive ? Held::kExclusive : Held::kShared;
  return status;
}

void TableLocks::Unlock() {
  (void)db_.Unlock(kWriteLockOffset, 1);
  held_ = Held::kNone;
}

// Skips the queue on purpose: a waiting post may hold it, and that post is waiting for this very
// byte.
void TableLocks::Downgrade() {
  (void)db_.Lock(kWriteLockOffset, 1, LockKind::kShared);
  held_ = Held::kShared;
}

std::string TableLocks::InterruptedChange(const std::string& table_path,
                                          const std::string& journal_path) {
  return "Die Tabelle '" + table_path + "' wurde mitten in einer Änderung unterbrochen (Journal '" +
         journal_path + "').";
}

// The old lock goes first, so after a failure this handle holds no record lock at all.
Status TableLocks::LockRecord(uint32_t key_hash) {
  UnlockRecord();
  Status status = db_.Lock(kRecordLockBase + key_hash, 1, LockKind::kExclusive);
  if (!status.ok()) return status.code() == StatusCode::kLocked ? RecordBusy() : status;
  holds_record_ = true;
  record_hash_ = key_hash;
  return Status::Ok();
}

void TableLocks::UnlockRecord() {
  if (!holds_record_) return;
  (void)db_.Unlock(kRecordLockBase + record_hash_, 1);
  holds_record_ = false;
}

Status TableLocks::CheckRecordFree(uint32_t key_hash) {
  // Probing our own byte would end by unlocking it.
  if (holds_record_ && record_hash_ == key_hash) return Status::Ok();
  // Our own lock on another byte stays untouched: locks replace only the
  // range they name.
  Status status = db_.Lock(kRecordLockBase + key_hash, 1, LockKind::kExclusive);
  if (!status.ok()) return status.code() == StatusCode::kLocked ? RecordBusy() : status;
  (void)db_.Unlock(kRecordLockBase + key_hash, 1);
  return Status::Ok();
}

// The result picks the lock byte, so programs sharing a table must compute it alike. The product
// wraps at 32 bits; an empty key yields the start value.
uint32_t TableLocks::Hash(std::span<const uint8_t> key) {
  uint32_t h = 2166136261u;
  for (uint8_t b : key) {
    h ^= b;
    h *= 16777619u;
  }
  return h;
}

}  // namespace px
