/*
 * Passes file operations on to another Env, refuses them at a chosen count, and keeps undo records
 * for changes not yet synced. Writes, truncations, exclusive creates, removals and renames add a
 * record; a file's Sync drops its write records, SyncDir those of the entries in that directory.
 * After a crash the operations overridden here fail until Restart, which walks the records
 * backwards on the base Env. With a seed set, a random part of the unsynced changes survives that.
 */
#include "tests/support/FaultInjectingEnv.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/paradox/env/PathNames.h"

namespace testsupport {

using px::OpenMode;
using px::Status;
using px::StatusCode;
using px::StatusOr;

// Writes, truncations and syncs pass through Admit and so count towards the chosen fault; ReadAt
// and Size do not count, but fail after a crash too. The handle keeps a reference to the env,
// which must outlive it.
class FaultInjectingFile : public px::ForwardingFile {
 public:
  FaultInjectingFile(FaultInjectingEnv& env, std::string path, std::unique_ptr<px::File> base)
      : ForwardingFile(std::move(base)), env_(env), path_(std::move(path)) {}

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) override {
    if (env_.crashed_) return Status(StatusCode::kIoError, "abgestürzt");
    return base().ReadAt(offset, out, bytes_read);
  }
  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    PX_RETURN_IF_ERROR(env_.Admit());
    // Recorded before the base write, because the record needs the bytes that write is about to
    // replace.
    env_.RecordWrite(path_, offset, data);
    return base().WriteAt(offset, data);
  }
  StatusOr<uint64_t> Size() override {
    if (env_.crashed_) return Status(StatusCode::kIoError, "abgestürzt");
    return base().Size();
  }
  Status Truncate(uint64_t size) override {
    PX_RETURN_IF_ERROR(env_.Admit());
    env_.RecordTruncation(path_, size);
    return base().Truncate(size);
  }
  Status Sync() override {
    PX_RETURN_IF_ERROR(env_.Admit());
    PX_RETURN_IF_ERROR(base().Sync());
    env_.ForgetWrites(path_);
    return Status::Ok();
  }

 private:
  FaultInjectingEnv& env_;
  std::string path_;
};

FaultInjectingEnv::FaultInjectingEnv(px::Env& base) : ForwardingEnv(base) {}
FaultInjectingEnv::~FaultInjectingEnv() = default;

// Counts from now: after 5 operations, FailAt(2) refuses the 7th and no other, so a retry gets
// through.
void FaultInjectingEnv::FailAt(int n, StatusCode code) {
  fail_at_ = operations_ + n;
  fail_code_ = code;
}

void FaultInjectingEnv::CrashAt(int n) { crash_at_ = operations_ + n; }

Status FaultInjectingEnv::Admit() {
  if (crashed_) return Status(StatusCode::kIoError, "abgestürzt");
  // Counted before the comparison, so a target of 0, as Restart leaves it, matches no operation.
  // If both targets fall on one number, the crash wins.
  ++operations_;
  if (operations_ == crash_at_) {
    crashed_ = true;
    return Status(StatusCode::kIoError, "abgestürzt");
  }
  if (operations_ == fail_at_) {
    return Status(fail_code_, fail_code_ == StatusCode::kDiskFull ? "Kein Speicherplatz mehr"
                                                                  : "Ein-/Ausgabefehler");
  }
  return Status::Ok();
}

void FaultInjectingEnv::KeepRandomUnsyncedWrites(uint32_t seed) { survivors_.emplace(seed); }

void FaultInjectingEnv::RecordWrite(const std::string& path, uint64_t offset,
                                    std::span<const uint8_t> data) {
  Undo undo = Unwritten(path, offset, data.size());
  undo.new_bytes.assign(data.begin(), data.end());
  undo_.push_back(std::move(undo));
}

void FaultInjectingEnv::RecordTruncation(const std::string& path, uint64_t size) {
  Undo undo = Unwritten(path, size, std::numeric_limits<uint64_t>::max());
  undo.truncated_to = size;
  undo_.push_back(std::move(undo));
}

// What it takes to undo a change of `length` bytes at `offset`: the bytes
// there now and the size.
FaultInjectingEnv::Undo FaultInjectingEnv::Unwritten(const std::string& path, uint64_t offset,
                                                     uint64_t length) {
  Undo undo{Undo::kWrite, path, {}, offset, {}, 0, {}, {}};
  auto file = base().Open(path, OpenMode::kRead);
  if (file.ok()) {
    auto size = (*file)->Size();
    undo.old_size = size.ok() ? *size : 0;
    if (offset < undo.old_size) {
      // Saves only bytes that exist: 8 bytes written at offset 6 of a 10-byte file keep 4 old
      // bytes. Subtracting avoids offset + length, which can overflow with the unlimited length a
      // truncation passes.
      undo.old_bytes.resize(static_cast<size_t>(std::min(length, undo.old_size - offset)));
      size_t got = 0;
      (void)(*file)->ReadAt(offset, undo.old_bytes, &got);
      undo.old_bytes.resize(got);
    }
  }
  return undo;
}

void FaultInjectingEnv::ForgetWrites(const std::string& path) {
  // Creates, removals and renames stay on record: syncing a file does not make its directory entry
  // durable.
  std::erase_if(undo_, [&](const Undo& u) { return u.kind == Undo::kWrite && u.path == path; });
}

Status FaultInjectingEnv::ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  auto file = base().Open(path, OpenMode::kRead);
  if (!file.ok()) return file.status();
  auto size = (*file)->Size();
  if (!size.ok()) return size.status();
  out->resize(static_cast<size_t>(*size));
  size_t got = 0;
  return (*file)->ReadAt(0, *out, &got);
}

StatusOr<std::unique_ptr<px::File>> FaultInjectingEnv::Open(const std::string& path,
                                                             OpenMode mode) {
  if (mode == OpenMode::kCreateExclusive) {
    PX_RETURN_IF_ERROR(Admit());
  } else if (crashed_) {
    return Status(StatusCode::kIoError, "abgestürzt");
  }
  auto file = base().Open(path, mode);
  if (!file.ok()) return file.status();
  if (mode == OpenMode::kCreateExclusive) {
    // Recorded only after the create succeeded. Exclusive mode refuses an existing file, so the
    // undo cannot remove one that was there before.
    undo_.push_back({Undo::kCreate, path, {}, 0, {}, 0, {}, {}});
  }
  return std::unique_ptr<px::File>(
      std::make_unique<FaultInjectingFile>(*this, path, std::move(*file)));
}

Status FaultInjectingEnv::Remove(const std::string& path) {
  PX_RETURN_IF_ERROR(Admit());
  Undo undo{Undo::kRemove, path, {}, 0, {}, 0, {}, {}};
  PX_RETURN_IF_ERROR(ReadWhole(path, &undo.old_bytes));
  PX_RETURN_IF_ERROR(base().Remove(path));
  // Unsynced writes of a removed file can no longer be undone in place; the
  // removal's undo restores the content as it was at removal time.
  ForgetWrites(path);
  undo_.push_back(std::move(undo));
  return Status::Ok();
}

Status FaultInjectingEnv::CopyPermissions(const std::string& from, const std::string& to) {
  PX_RETURN_IF_ERROR(Admit());
  return base().CopyPermissions(from, to);
}

Status FaultInjectingEnv::Rename(const std::string& from, const std::string& to) {
  PX_RETURN_IF_ERROR(Admit());
  // Filed under the new name, with the old one in `other`, so syncing the target's directory
  // settles the rename.
  Undo undo{Undo::kRename, to, from, 0, {}, 0, {}, {}};
  undo.replaced = base().Exists(to) && ReadWhole(to, &undo.old_bytes).ok();
  PX_RETURN_IF_ERROR(base().Rename(from, to));
  // The replaced file's unsynced writes go with it; the undo restores it as it was.
  if (undo.replaced) ForgetWrites(to);
  undo_.push_back(std::move(undo));
  return Status::Ok();
}

Status FaultInjectingEnv::SyncDir(const std::string& dir) {
  PX_RETURN_IF_ERROR(Admit());
  PX_RETURN_IF_ERROR(base().SyncDir(dir));
  std::erase_if(undo_, [&](const Undo& u) {
    return u.kind != Undo::kWrite && px::DirName(u.path) == dir;
  });
  return Status::Ok();
}

void FaultInjectingEnv::Restart() {
  std::vector<Undo> unsynced;
  if (survivors_) {
    std::copy_if(undo_.begin(), undo_.end(), std::back_inserter(unsynced),
                 [](const Undo& u) { return u.kind == Undo::kWrite; });
  }
  // Back to what was durable, then forward by the writes the disk happened
  // to keep. A directory entry may have reached the disk without its
  // directory's sync as well.
  std::bernoulli_distribution survives(0.5);
  // Newest first, since each record describes the state just before its own change: a rename goes
  // back before earlier writes under the old name are undone.
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    if (survivors_ && it->kind != Undo::kWrite && survives(*survivors_)) continue;
    switch (it->kind) {
      case Undo::kWrite: {
        auto file = base().Open(it->path, OpenMode::kReadWrite);
        if (!file.ok()) break;
        // Bytes first, then size, serves both cases: a write that grew the file from 10 to 14 is
        // cut back to 10, and a truncation from 10 to 4 gets its 6 bytes again.
        if (!it->old_bytes.empty()) (void)(*file)->WriteAt(it->offset, it->old_bytes);
        (void)(*file)->Truncate(it->old_size);
        break;
      }
      case Undo::kCreate:
        (void)base().Remove(it->path);
        break;
      case Undo::kRemove: {
        auto file = base().Open(it->path, OpenMode::kCreateExclusive);
        if (file.ok()) (void)(*file)->WriteAt(0, it->old_bytes);
        break;
      }
      case Undo::kRename:
        (void)base().Rename(it->path, it->other);
        // Renaming back has freed the name, which the exclusive create below depends on.
        if (it->replaced) {
          auto file = base().Open(it->path, OpenMode::kCreateExclusive);
          if (file.ok()) (void)(*file)->WriteAt(0, it->old_bytes);
        }
        break;
    }
  }
  if (survivors_) ReplaySomeOf(unsynced);
  undo_.clear();
  crashed_ = false;
  fail_at_ = crash_at_ = 0;
  operations_ = 0;
}

void FaultInjectingEnv::ReplaySomeOf(const std::vector<Undo>& unsynced) {
  std::vector<std::string> paths;
  for (const Undo& u : unsynced) {
    if (std::find(paths.begin(), paths.end(), u.path) == paths.end()) paths.push_back(u.path);
  }
  std::bernoulli_distribution survives(0.5);
  for (const std::string& path : paths) {
    // A file whose creation was undone is gone, and its writes with it.
    auto file = base().Open(path, OpenMode::kReadWrite);
    if (!file.ok()) continue;
    std::vector<const Undo*> writes;
    // Without a sync between them, writes may reach the disk in any order, but a kept truncation
    // is a barrier. Of W1, W2, a cut and W3, the first two land shuffled, then the cut, then W3.
    const auto land = [&] {
      std::shuffle(writes.begin(), writes.end(), *survivors_);
      for (const Undo* w : writes) (void)(*file)->WriteAt(w->offset, w->new_bytes);
      writes.clear();
    };
    for (const Undo& u : unsynced) {
      // The path is tested first, so a file's draws depend only on its own records. A dropped
      // truncation is no barrier: writes on both sides of it are shuffled together.
      if (u.path != path || !survives(*survivors_)) continue;
      if (u.truncated_to) {
        land();
        (void)(*file)->Truncate(*u.truncated_to);
      } else {
        writes.push_back(&u);
      }
    }
    land();
  }
}

}  // namespace testsupport
