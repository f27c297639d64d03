#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/ChainEditor.h"
#include "platform/paradox/table/PostPreparation.h"
#include "platform/paradox/table/TableGeneration.h"
#include "platform/paradox/table/TableKeys.h"
#include "platform/paradox/table/TableSharing.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

struct Record;

// The posts of a table's handle: each insert, update or delete is one
// atomic change of the .db, .px and .val under the exclusive write lock,
// planned on the chain and the index in memory (ChainEditor, IndexTree),
// written through the journal (AtomicPost). And the record locks of edits.
class TablePosts {
 public:
  TablePosts(WriterHost& table, Env& env, File& db, TableStructure& structure,
             TableFileNames& names, TableGeneration& generation, TableSharing& sharing,
             TableKeys& keys, PostPreparation& preparation)
      : table_(table),
        env_(env),
        db_(db),
        structure_(structure),
        names_(names),
        generation_(generation),
        sharing_(sharing),
        keys_(keys),
        preparation_(preparation) {}

  StatusOr<uint64_t> Insert(std::span<const uint8_t> record);
  StatusOr<uint64_t> Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                            std::span<const uint8_t> new_record);
  Status Delete(uint64_t ordinal, std::span<const uint8_t> record);
  Status LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh);
  void UnlockRecord() { sharing_.UnlockRecord(); }

 private:
  // One change, planned on `editor`; says where the changed record ended.
  using Change = std::function<Status(ChainEditor& editor, RecordPlace* where)>;

  // Runs `change` as one post under the write lock; `ordinal` (may be null)
  // gets the record's place afterwards.
  Status Post(const Change& change, uint64_t* ordinal);
  // An editor of the chain as this handle holds it, keeping `index` (null:
  // none) in step.
  ChainEditor EditorOf(IndexTree* index);
  Status Commit(const ChainEditor& editor);

  WriterHost& table_;
  Env& env_;
  File& db_;
  TableStructure& structure_;
  TableFileNames& names_;
  TableGeneration& generation_;
  TableSharing& sharing_;
  TableKeys& keys_;
  PostPreparation& preparation_;
};

}  // namespace px
