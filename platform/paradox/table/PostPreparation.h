#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/table/IndexTree.h"
#include "platform/paradox/table/TableFileNames.h"
#include "platform/paradox/table/TableGeneration.h"
#include "platform/paradox/table/TableKeys.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

// What a post works on, made ready once for every state of the table it
// sees: the refusals passed (WriteRefusals), the keys learnt, the .px and
// .val open for writing and the index loaded whole.
class PostPreparation {
 public:
  PostPreparation(WriterHost& table, Env& env, File& db, TableStructure& structure,
                  TableFileNames& names, TableGeneration& generation, TableKeys& keys)
      : table_(table),
        env_(env),
        db_(db),
        structure_(structure),
        names_(names),
        generation_(generation),
        keys_(keys) {}

  // Does nothing until the table is read again: this handle's own posts
  // keep the index up to date themselves.
  Status Prepare();

  // Null for a table without key.
  IndexTree* index() { return index_ ? &*index_ : nullptr; }
  File& primary_index_file() { return *px_file_; }
  // Every file of the table, as the journal names them (docs/commit-protocol.md).
  std::vector<RollbackJournal::TableFile> JournalFiles();

 private:
  Status OpenCompanions();
  Status LoadIndex();

  WriterHost& table_;
  Env& env_;
  File& db_;
  TableStructure& structure_;
  TableFileNames& names_;
  TableGeneration& generation_;
  TableKeys& keys_;
  std::optional<uint64_t> prepared_for_;  // the reading whose state passed
  std::unique_ptr<File> px_file_;
  std::unique_ptr<File> val_file_;
  std::optional<IndexTree> index_;
};

}  // namespace px
