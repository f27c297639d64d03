#include "platform/paradox/create/NewTableFiles.h"

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/table/CompanionFiles.h"

namespace px {
namespace {

std::string Temporary(const std::string& path) {
  return path + NewTableFiles::kSuffix;
}

constexpr const char* kCompanions[] = {".px", ".val", ".mb"};

}  // namespace

Status NewTableFiles::AlreadyThere(const std::string& path) {
  return Status(StatusCode::kIoError, "Die Datei '" + path +
                                          "' gibt es bereits; eine bestehende Tabelle wird nicht "
                                          "überschrieben.");
}

NewTableFiles::NewTableFiles(Env& env, std::string db_path)
    : env_(env), db_path_(std::move(db_path)), dir_(DirName(db_path_)) {}

NewTableFiles::~NewTableFiles() {
  if (!published_) Abandon();
}

std::string NewTableFiles::CompanionPath(const char* lower_extension) const {
  // Companions follow the spelling of the table's extension, as the
  // creator names them.
  const std::string stem = db_path_.substr(0, db_path_.size() - 3);
  const bool lower = db_path_.compare(db_path_.size() - 3, 3, ".db") == 0;
  std::string extension = lower_extension;
  if (!lower) {
    for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return stem + extension;
}

Status NewTableFiles::RemoveLeftovers() {
  const std::string marker = Temporary(db_path_);
  if (!env_.Exists(marker)) return Status::Ok();
  {
    auto file = env_.Open(marker, OpenMode::kReadWrite);
    if (!file.ok()) return file.status();
    const Status locked = file.value()->Lock(kCreatingLockOffset, 1, LockKind::kExclusive);
    if (locked.code() == StatusCode::kLocked) {
      return Status(StatusCode::kLocked, "Die Tabelle '" + db_path_ +
                                             "' wird gerade von einem anderen Programm angelegt.");
    }
  }
  // The creator died. A .db in place means it had finished (the temporary
  // .db is gone by then), so this one belongs to someone else: keep it.
  if (!CompanionFiles::FindOne(env_, db_path_, ".db").empty() || env_.Exists(db_path_)) {
    return AlreadyThere(db_path_);
  }
  // Companions without their .db were renamed into place by the dead
  // creator, which found none when it began.
  for (const char* extension : kCompanions) {
    const std::string companion = CompanionFiles::FindOne(env_, db_path_, extension);
    if (!companion.empty()) PX_RETURN_IF_ERROR(env_.Remove(companion));
    const std::string temporary = Temporary(CompanionPath(extension));
    if (env_.Exists(temporary)) PX_RETURN_IF_ERROR(env_.Remove(temporary));
  }
  PX_RETURN_IF_ERROR(env_.Remove(marker));
  return env_.SyncDir(dir_);
}

StatusOr<File*> NewTableFiles::Create(const std::string& final_path) {
  auto file = env_.Open(Temporary(final_path), OpenMode::kCreateExclusive);
  if (!file.ok()) return file.status();
  if (files_.empty()) {
    // Marks the create as alive; a file system without locks goes without.
    const Status locked = file.value()->Lock(kCreatingLockOffset, 1, LockKind::kExclusive);
    if (locked.code() == StatusCode::kLocked) return locked;
  }
  files_.push_back({final_path, std::move(file.value()), false});
  return files_.back().file.get();
}

Status NewTableFiles::SyncAll() {
  for (auto& entry : files_) PX_RETURN_IF_ERROR(entry.file->Sync());
  return Status::Ok();
}

Status NewTableFiles::Publish() {
  // The .db (the first entry) goes last: until it is in place there is no table.
  for (size_t i = 1; i <= files_.size(); ++i) {
    Entry& entry = files_[i % files_.size()];
    if (env_.Exists(entry.final_path)) return AlreadyThere(entry.final_path);
    PX_RETURN_IF_ERROR(env_.Rename(Temporary(entry.final_path), entry.final_path));
    entry.published = true;
  }
  // Until the names are durable the table may still vanish in a crash, so
  // a failure here removes it as any other does.
  PX_RETURN_IF_ERROR(env_.SyncDir(dir_));
  published_ = true;
  files_.clear();
  return Status::Ok();
}

void NewTableFiles::Abandon() {
  if (files_.empty()) return;
  for (auto& entry : files_) {
    entry.file.reset();
    (void)env_.Remove(entry.published ? entry.final_path : Temporary(entry.final_path));
  }
  files_.clear();
  (void)env_.SyncDir(dir_);
}

}  // namespace px
