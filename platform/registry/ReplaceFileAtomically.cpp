#include "platform/registry/ReplaceFileAtomically.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "platform/paradox/env/PathNames.h"

namespace reg {
namespace {

using px::Status;
using px::StatusOr;

// Whether the file at `path` is still the one the caller read.
bool StillAsRead(px::Env& env, const std::string& path, const FileIdentity& expected) {
  const StatusOr<px::FileInfo> now = env.Stat(path);
  if (!now.ok()) return !expected.exists && now.status().code() == px::StatusCode::kFileNotFound;
  return expected.Unchanged(now.value());
}

struct Temporary {
  std::string path;
  std::unique_ptr<px::File> file;
};

// A new file beside `target`, under a name nobody else uses.
StatusOr<Temporary> CreateTemporary(px::Env& env, const std::string& target) {
  std::random_device random;
  Status failure;
  for (int attempt = 0; attempt < 100; ++attempt) {
    Temporary temp{target + ".tmp-" + std::to_string(random()) + "-" + std::to_string(random()),
                   nullptr};
    StatusOr<std::unique_ptr<px::File>> created =
        env.Open(temp.path, px::OpenMode::kCreateExclusive);
    if (created.ok()) {
      temp.file = std::move(created.value());
      return temp;
    }
    // Only a name that is taken is worth another try.
    if (!env.Exists(temp.path)) return created.status();
    failure = created.status();
  }
  return failure;
}

// Copies the first `length` bytes of `source` to `target`; false in
// *complete when the source ends before them.
Status CopyPrefix(px::File& source, px::File& target, uint64_t length, bool* complete) {
  std::vector<uint8_t> block(64 * 1024);
  uint64_t done = 0;
  *complete = true;
  while (done < length) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(length - done, block.size()));
    size_t got = 0;
    PX_RETURN_IF_ERROR(source.ReadAt(done, std::span(block.data(), wanted), &got));
    if (got == 0) {
      *complete = false;
      return Status::Ok();
    }
    PX_RETURN_IF_ERROR(target.WriteAt(done, std::span(block.data(), got)));
    done += got;
  }
  return Status::Ok();
}

// Writes the new version into the temporary file and makes it durable;
// false in *complete when the old file shrank under our hands.
Status WriteNewVersion(px::Env& env, const std::string& target, const FileIdentity& expected,
                       px::File* source, std::string_view appended, Temporary& temp,
                       bool* complete) {
  *complete = true;
  uint64_t end = 0;
  if (expected.exists) {
    PX_RETURN_IF_ERROR(env.CopyPermissions(target, temp.path));
    PX_RETURN_IF_ERROR(CopyPrefix(*source, *temp.file, expected.info.size, complete));
    if (!*complete) return Status::Ok();
    end = expected.info.size;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(appended.data());
  PX_RETURN_IF_ERROR(temp.file->WriteAt(end, std::span(bytes, appended.size())));
  return temp.file->Sync();
}

// Renames the durable temporary file over `target` unless `path` changed
// meanwhile (Wine may have put its own file in place while ours was written).
StatusOr<Replacement> PutInPlace(px::Env& env, const std::string& path, const std::string& target,
                                 const FileIdentity& expected, const Temporary& temp) {
  if (!StillAsRead(env, path, expected)) return Replacement::kFileChangedMeanwhile;
  PX_RETURN_IF_ERROR(env.Rename(temp.path, target));
  // The rename is only durable once the directory entry is.
  PX_RETURN_IF_ERROR(env.SyncDir(px::DirName(target)));
  return Replacement::kDone;
}

}  // namespace

StatusOr<Replacement> ReplaceFileAtomically(px::Env& env, const std::string& path,
                                            const FileIdentity& expected, px::File* source,
                                            std::string_view appended) {
  if (expected.exists && expected.info.links > 1) {
    return Status(px::StatusCode::kReadOnly,
                  "Die Datei '" + path +
                      "' hat mehrere Namen (harte Links); eine neue Datei an ihrer Stelle "
                      "würde sie von den anderen trennen, darum bleibt sie unverändert.");
  }
  if (!StillAsRead(env, path, expected)) return Replacement::kFileChangedMeanwhile;
  // A link keeps pointing at the file it named: the file is what is replaced.
  const std::string target = expected.exists ? env.ResolvedPath(path) : path;
  StatusOr<Temporary> temp = CreateTemporary(env, target);
  if (!temp.ok()) return temp.status();

  bool complete = false;
  Status written = WriteNewVersion(env, target, expected, source, appended, *temp, &complete);
  temp->file.reset();
  StatusOr<Replacement> outcome = Replacement::kFileChangedMeanwhile;
  if (!written.ok()) {
    outcome = written;
  } else if (complete) {
    outcome = PutInPlace(env, path, target, expected, *temp);
  }
  if (!outcome.ok() || *outcome != Replacement::kDone) (void)env.Remove(temp->path);
  return outcome;
}

}  // namespace reg
