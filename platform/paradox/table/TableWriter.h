#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/table/ChainEditor.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/IndexTree.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

struct Record;

// The write side of an open table: sharing (locks, the journal of a dead
// writer), the checks that decide whether we may change the table at all,
// and the posts themselves. Table's write functions hand over to it.
class TableWriter {
 public:
  // `file` and `structure` are the table's own: each post changes them;
  // `companions` are the table's files beside its .DB.
  TableWriter(WriterHost& table, Env& env, File& file, TableStructure& structure,
              const CompanionFiles& companions, bool read_only);
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Around the reads of Table::Open: waits for a post of another program to
  // finish, rolls back the journal of one that died (a read-only open cannot
  // and fails), and keeps posts out until EndOpen.
  Status BeginOpen();
  void EndOpen();

  StatusOr<uint64_t> Insert(std::span<const uint8_t> record);
  StatusOr<uint64_t> Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                            std::span<const uint8_t> new_record);
  Status Delete(uint64_t ordinal, std::span<const uint8_t> record);
  Status LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh);
  void UnlockRecord();
  // Takes the write lock shared and re-reads if another program has posted
  // since this handle last looked (Table::ReReadIfChanged).
  Status ReReadIfChanged();
  Status BeginRead();
  void EndRead();
  bool rolled_back_on_open() const { return rolled_back_on_open_; }
  uint64_t generation() const { return generation_; }

  // Index blocks and data blocks a post changes are found through these, for
  // tests that check the index against the chain after every step.
  const IndexTree* index_tree() const { return index_ ? &*index_ : nullptr; }

 private:
  struct Position {
    size_t chain_index = 0;
    uint32_t slot = 0;
    bool found = false;
  };
  // One change, planned on `editor`; says where the changed record ended.
  using Change = std::function<Status(ChainEditor& editor, Position* where)>;

  // Runs `change` as one post under the write lock; `ordinal` (may be null)
  // gets the record's place afterwards.
  Status Post(const Change& change, uint64_t* ordinal);

  // Sharing (TableWriterLocks.cpp).
  //
  // Takes the table's write lock, shared (no post of another program runs
  // meanwhile) or exclusive (for a post of ours), after rolling back the
  // journal of a writer that died in the middle of a post.
  Status TakeWriteLock(bool exclusive);
  // The start of every change: refused for a read-only table or one the
  // label application's engine holds, else TakeWriteLock.
  Status TakeWriteLockToChange(bool exclusive);
  // Ends what TakeWriteLock took: lets go of the lock, or inside a read
  // span goes back to holding it shared.
  void ReleaseWriteLock();
  struct ReleaseWriteLockOnExit {
    TableWriter& writer;
    ~ReleaseWriteLockOnExit() { writer.ReleaseWriteLock(); }
  };
  Status RollBackHotJournal();

  // Re-reading (TableWriterReRead.cpp).
  //
  // Under the write lock: re-reads (ReReadNow) when the header shows that
  // another program has posted since this handle last looked, or when what
  // it holds in memory may differ from the files.
  Status ReReadIfChangedUnderLock();
  // Re-reads header, chain, free list and .px whatever they say; on failure
  // the table shows no records until a later re-read succeeds.
  Status ReReadNow();

  // Once for every state of the table a post works on: refuses what no post
  // may touch (WriteRefusals), learns the keys, opens the .PX and .VAL and
  // loads the index.
  Status PrepareForWriting();
  void LearnKeys();
  Status OpenCompanionsForWriting();
  Status LoadIndex();
  Status Commit(const ChainEditor& editor);
  void RecountFrom(size_t chain_index);
  std::vector<RollbackJournal::TableFile> JournalFiles();
  // The .db, and the .px and .val when they exist, with every symbolic link
  // followed: the names the journal gives them. Worked out when first
  // needed, which a read-only open never does.
  const std::vector<std::string>& ResolvedPaths();

  // Keys.
  std::span<const uint8_t> KeyOf(std::span<const uint8_t> record) const;
  uint32_t LockHash(std::span<const uint8_t> record) const;
  Status CheckOrder(ChainEditor& editor, size_t chain_index) const;
  // Where `key` is or would go, found through the chain's first keys.
  Status Find(ChainEditor& editor, std::span<const uint8_t> key, Position* position) const;
  Status FindUnkeyed(uint64_t ordinal, std::span<const uint8_t> record, Position* position);
  // Where the record read as `record` at `ordinal` is now; Gone() when it is no more.
  Status FindRecord(ChainEditor& editor, uint64_t ordinal, std::span<const uint8_t> record,
                    Position* position);
  void AssignAutoIncrement(std::vector<uint8_t>& record, bool fill_blank);
  uint64_t OrdinalOf(size_t chain_index, uint32_t slot) const;

  Status KeyViolation() const;
  Status Gone() const;

  WriterHost& table_;
  const bool read_only_;
  Env& env_;
  File& file_;
  TableStructure& structure_;
  TableLocks locks_;
  std::string journal_path_;
  std::string px_path_;
  std::string val_path_;
  std::vector<std::string> resolved_paths_;  // see ResolvedPaths()

  uint64_t generation_ = 0;
  int read_depth_ = 0;  // read spans open (BeginRead without EndRead)
  bool rolled_back_on_open_ = false;
  bool opening_ = false;
  bool prepared_ = false;  // checks passed and index loaded for the current state
  bool stale_ = false;     // memory may differ from the files: re-read before use
  std::unique_ptr<File> px_file_;
  std::unique_ptr<File> val_file_;
  std::optional<IndexTree> index_;
  std::optional<KeyOrder> key_order_;
  size_t key_length_ = 0;
  std::optional<size_t> auto_increment_field_;
};

}  // namespace px
