#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"

namespace px {

// The byte-range locks through which programs using this engine share a
// table. They lie on the .db far beyond any real table's end, where no reader
// of the file looks (on Windows such locks are mandatory and would block
// reads inside the file), and they belong to one open handle, so the system
// drops them when the holder dies and none can go stale.
//
// - The write lock (one byte at kWriteLockOffset): held exclusively for the
//   duration of one post, shared while a handle reads the header and the
//   block chain, so that a reader never sees a post halfway.
// - The queue byte (kWriteLockOffset + 1): held by whoever waits for the
//   write lock, in the mode it waits for. The system's locks do not queue, and a
//   program that posts in a loop would otherwise take the write lock again
//   before a waiting one ever finds it free; now it has to wait its turn.
// - Record locks (one byte at kRecordLockBase + a 32-bit hash of the key):
//   held exclusively from LockRecord until the record is posted, unlocked or
//   the table is closed. Two keys with the same hash exclude each other; that
//   costs a rare needless "locked" answer, never a lost change.
class TableLocks {
 public:
  static constexpr uint64_t kWriteLockOffset = 0x4000000000000000;
  static constexpr uint64_t kQueueOffset = kWriteLockOffset + 1;
  static constexpr uint64_t kRecordLockBase = 0x4000000100000000;
  // How long a post or an open waits for another program's post to finish.
  static constexpr std::chrono::milliseconds kWait{1000};
  // How long a post waits for readers (a dump, a check, a batch of rows)
  // that hold the write lock shared: a read of a large table takes longer
  // than a post, and the waiting post holds the queue, so no reader that
  // comes later gets in before it.
  static constexpr std::chrono::milliseconds kReaderWait{30000};

  // Waits go by `env`'s clock.
  TableLocks(Env& env, File& db, std::string path)
      : env_(env), db_(db), path_(std::move(path)) {}

  // Take the write lock's byte shared or exclusive, trying again until `wait`
  // has passed; kLocked naming the table then. A handle holds the byte in one
  // mode at a time: taking it again converts it.
  // Exclusively, the wait for readers alone is `reader_wait`; kLocked then
  // says that the table is being read.
  Status LockShared(std::chrono::milliseconds wait = kWait);
  Status LockExclusive(std::chrono::milliseconds wait = kWait,
                       std::chrono::milliseconds reader_wait = kReaderWait);
  void Unlock();
  // From exclusive back to shared without letting go in between; always
  // succeeds where locks work, as nobody else can hold the byte.
  void Downgrade();

  // The record lock for `key_hash`; this handle's previous record lock, if
  // any, is released first. kLocked when another handle holds it.
  Status LockRecord(uint32_t key_hash);
  void UnlockRecord();
  bool holds_record() const { return holds_record_; }
  uint32_t record_hash() const { return record_hash_; }
  // Ok when no other handle holds the record lock for `key_hash` (this
  // handle's own lock counts as free); kLocked otherwise. Takes nothing.
  Status CheckRecordFree(uint32_t key_hash);

  // FNV-1a over the key bytes.
  static uint32_t Hash(std::span<const uint8_t> key);

  Status TableBusy() const;
  Status TableBeingRead(std::chrono::milliseconds waited) const;
  // A journal found under the lock: its writer died in the middle of a
  // post, and the table files may be half written. The same words wherever
  // that stops a reader or a check.
  static std::string InterruptedChange(const std::string& table_path,
                                       const std::string& journal_path);
  Status RecordBusy() const;

 private:
  enum class Held { kNone, kShared, kExclusive };

  Status Queued(LockKind kind, std::chrono::milliseconds wait,
                std::chrono::milliseconds reader_wait);
  Status Retry(uint64_t offset, LockKind kind, std::chrono::steady_clock::time_point deadline);
  // Whether only readers keep the write lock's byte from us.
  bool OnlyReadersHoldIt();

  Held held_ = Held::kNone;  // the write lock's byte, by this handle

  Env& env_;
  File& db_;
  std::string path_;
  bool holds_record_ = false;
  uint32_t record_hash_ = 0;
};

}  // namespace px
