#pragma once

#include <cstdint>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

// Which state of the table files this handle shows, and the generation
// that counts its changes: up by one for every post of this handle and for
// every re-read (after another program's post, a roll back, a failed post).
// Nothing else moves the counter; Table::generation() reads it.
class TableGeneration {
 public:
  TableGeneration(WriterHost& table, Env& env, File& db, TableStructure& structure)
      : table_(table), env_(env), db_(db), structure_(structure) {}

  uint64_t generation() const { return own_posts_ + reads_; }
  // Which reading of the files the handle holds: what was made ready for
  // one holds until the next, whatever this handle posts meanwhile.
  uint64_t reads() const { return reads_; }

  // What the handle holds in memory may differ from the files (a roll back
  // has just rewritten them): the next look re-reads whatever the header says.
  void MarkStale() { stale_ = true; }
  // The open has just read everything, after any roll back.
  void MarkOpened() { stale_ = false; }
  // This handle's post has reached the files, and its structure holds it.
  void CountOwnPost() { ++own_posts_; }

  // Under the write lock: re-reads (ReReadNow) when the header shows that
  // another program has posted since this handle last looked, or when what
  // it holds in memory may differ from the files.
  Status ReReadIfChanged();
  // Re-reads header, chain, free list and .px whatever they say; on failure
  // the table shows no records, and stays stale, until a later re-read succeeds.
  Status ReReadNow();

 private:
  WriterHost& table_;
  Env& env_;
  File& db_;
  TableStructure& structure_;
  uint64_t own_posts_ = 0;
  uint64_t reads_ = 0;
  bool stale_ = false;
};

}  // namespace px
