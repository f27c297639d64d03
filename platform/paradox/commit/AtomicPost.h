#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/env/Env.h"

namespace px {

// The writes of one post over the files of a table, made atomic with the
// rollback journal (docs/commit-protocol.md): the original bytes of every
// region go to the journal first, then the files are written and synced, and
// removing the journal commits. A failure after the journal is sealed rolls
// the files back from it at once; should even that fail, the journal stays
// and the next open or post rolls back.
class AtomicPost {
 public:
  // `files` in the order the journal names them: the .db first, then every
  // companion that exists (a post never creates one). Their handles stay
  // owned by the caller.
  explicit AtomicPost(std::vector<RollbackJournal::TableFile> files) : files_(std::move(files)) {}

  void Write(size_t file_index, uint64_t offset, std::vector<uint8_t> bytes);
  size_t write_count() const { return writes_.size(); }

  Status Commit(Env& env, const std::string& journal_path);

  // The paths a recovery passes to RollbackJournal::RollBack.
  std::vector<std::string> paths() const;

 private:
  struct Pending {
    size_t file_index;
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };

  Status Undo(Env& env, const std::string& journal_path, Status failure) const;

  std::vector<RollbackJournal::TableFile> files_;
  std::vector<Pending> writes_;
};

}  // namespace px
