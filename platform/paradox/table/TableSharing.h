#pragma once

#include <cstdint>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/JournalRecovery.h"
#include "platform/paradox/table/TableFileNames.h"
#include "platform/paradox/table/TableGeneration.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

// The sharing side of a table's handle: the write lock, shared while it
// reads (the open, a read span, a re-read) and exclusive for a post, the
// wait for another program's post, the label application's lock files, and
// the record locks of edits (TableLocks says how they lie on the file).
class TableSharing {
 public:
  TableSharing(WriterHost& table, Env& env, File& db, TableFileNames& names,
               TableGeneration& generation, JournalRecovery& recovery, bool read_only);
  ~TableSharing();
  TableSharing(const TableSharing&) = delete;
  TableSharing& operator=(const TableSharing&) = delete;

  // Around the reads of Table::Open: waits for a post of another program to
  // finish, rolls back the journal of one that died (a read-only open cannot
  // and fails), and keeps posts out until EndOpen.
  Status BeginOpen();
  void EndOpen();

  // A read span (Table::BeginRead); spans nest.
  Status BeginRead();
  void EndRead();
  // Takes the write lock shared and re-reads if another program has posted
  // since this handle last looked (Table::ReReadIfChanged).
  Status ReReadIfChanged();

  // The start of every change: refused for a read-only table or one the
  // label application's engine holds, else TakeWriteLock.
  Status TakeWriteLockToChange(bool exclusive);
  // Ends what TakeWriteLock took: lets go of the lock, or inside a read
  // span goes back to holding it shared.
  void ReleaseWriteLock();
  struct ReleaseWriteLockOnExit {
    TableSharing& sharing;
    ~ReleaseWriteLockOnExit() { sharing.ReleaseWriteLock(); }
  };

  // The record lock of an edit, by the hash of its record's key; this
  // handle holds one at a time (TableLocks::LockRecord).
  Status LockRecord(uint32_t key_hash) { return locks_.LockRecord(key_hash); }
  Status CheckRecordFree(uint32_t key_hash) { return locks_.CheckRecordFree(key_hash); }
  void UnlockRecord() { locks_.UnlockRecord(); }
  bool HoldsRecord(uint32_t key_hash) const {
    return locks_.holds_record() && locks_.record_hash() == key_hash;
  }

 private:
  // Takes the table's write lock, shared (no post of another program runs
  // meanwhile) or exclusive (for a post of ours), after rolling back the
  // journal of a writer that died in the middle of a post.
  Status TakeWriteLock(bool exclusive);

  WriterHost& table_;
  Env& env_;
  TableFileNames& names_;
  TableGeneration& generation_;
  JournalRecovery& recovery_;
  const bool read_only_;
  TableLocks locks_;
  int read_depth_ = 0;  // read spans open (BeginRead without EndRead)
};

}  // namespace px
