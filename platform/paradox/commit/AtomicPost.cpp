#include "platform/paradox/commit/AtomicPost.h"

namespace px {

void AtomicPost::Write(size_t file_index, uint64_t offset, std::vector<uint8_t> bytes) {
  writes_.push_back({file_index, offset, std::move(bytes)});
}

std::vector<std::string> AtomicPost::paths() const {
  std::vector<std::string> out;
  for (const auto& f : files_) out.push_back(f.path);
  return out;
}

Status AtomicPost::Undo(Env& env, const std::string& journal_path, Status failure) const {
  const std::vector<std::string> file_paths = paths();
  Status undone = RollbackJournal::RollBack(env, journal_path, file_paths);
  if (undone.ok()) return failure;
  // Refused, not failed: another program wrote meanwhile, and no later open
  // will roll back either.
  if (undone.code() == StatusCode::kCorrupt) {
    return Status(failure.code(), failure.message() + " " + undone.message());
  }
  return Status(failure.code(), failure.message() +
                                    " Die Änderung konnte nicht sofort zurückgenommen werden; "
                                    "das geschieht beim nächsten Öffnen der Tabelle.");
}

Status AtomicPost::Commit(Env& env, const std::string& journal_path) {
  std::vector<RollbackJournal::Region> regions;
  regions.reserve(writes_.size());
  for (const Pending& w : writes_) regions.push_back({w.file_index, w.offset, w.bytes});

  Status journaled = RollbackJournal::Write(env, journal_path, files_, regions);
  if (!journaled.ok()) {
    // Nothing reached the table files; a journal cut short is only removed,
    // a sealed one writes back what is there anyway.
    if (env.Exists(journal_path)) return Undo(env, journal_path, journaled);
    return journaled;
  }

  std::vector<bool> written(files_.size(), false);
  for (const Pending& w : writes_) {
    Status status = files_[w.file_index].file->WriteAt(w.offset, w.bytes);
    if (!status.ok()) return Undo(env, journal_path, status);
    written[w.file_index] = true;
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    if (!written[i]) continue;
    Status status = files_[i].file->Sync();
    if (!status.ok()) return Undo(env, journal_path, status);
  }

  Status committed = RollbackJournal::Commit(env, journal_path);
  if (!committed.ok() && env.Exists(journal_path)) return Undo(env, journal_path, committed);
  // With the journal gone but its removal perhaps not durable, the post
  // stands now and may still be rolled back after a crash: report it.
  return committed;
}

}  // namespace px
