#include "platform/registry/posix/WineRegistryBackend.h"

#include <chrono>
#include <utility>

#include "platform/paradox/env/posix/WinePrefix.h"
#include "platform/registry/FileLineReader.h"
#include "platform/registry/RegistryText.h"
#include "platform/registry/RegularFile.h"
#include "platform/registry/posix/RegistryWriterLock.h"
#include "platform/registry/posix/ValueHandOut.h"

namespace reg {
namespace {

using px::Status;
using px::StatusCode;

// Far above any line Wine writes (long data continues on the next line);
// a longer one would have to be held whole.
constexpr size_t kMaxLineBytes = 16 << 20;
// A program that keeps changing the file while we add our key gets a few
// chances to finish before we give up.
constexpr int kWriteAttempts = 5;
// Windows' limit for one key name.
constexpr size_t kMaxKeyNameUnits = 255;

bool IsDirectory(px::Env& env, const std::string& path) {
  if (path.empty()) return false;
  const px::StatusOr<px::FileInfo> info = env.Stat(path);
  return info.ok() && info->kind == px::FileKind::kDirectory;
}

// Whether this user may write the regular file at `path`: its permission
// bits must allow it to somebody, and the system to us.
bool MayWrite(px::Env& env, const std::string& path) {
  return env.IsWritable(path) && env.Open(path, px::OpenMode::kReadWrite).ok();
}

bool ValidKeyPath(const std::string& path) {
  if (path.empty()) return true;  // the root itself
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    const std::string_view component =
        std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
    if (component.empty() || Utf8ToUtf16(component).size() > kMaxKeyNameUnits) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

WineRegistryBackend::WineRegistryBackend(px::Env& env)
    : WineRegistryBackend(env, DefaultPrefixDir()) {}

WineRegistryBackend::WineRegistryBackend(px::Env& env, std::string prefix_dir)
    : env_(env), prefix_dir_(std::move(prefix_dir)) {}

std::string WineRegistryBackend::DefaultPrefixDir() {
  return px::WinePrefixDir();
}

Status WineRegistryBackend::Load(const std::string& key_path, LoadedFile* loaded) const {
  const std::string path = UserRegPath();
  PX_RETURN_IF_ERROR(OpenRegularFile(env_, path, &loaded->file, &loaded->identity));
  if (!loaded->file) return Status::Ok();
  FileLineReader lines(*loaded->file, path, kMaxLineBytes);
  return WineRegFile::Scan(lines, path, key_path, &loaded->content);
}

std::string WineRegistryBackend::ArchLine() const {
  const std::string path = prefix_dir_ + "/system.reg";
  std::unique_ptr<px::File> file;
  FileIdentity identity;
  if (!OpenRegularFile(env_, path, &file, &identity).ok() || !file) return "";
  // The line comes before the first key, near the top of the file.
  FileLineReader lines(*file, path, 4096);
  std::string_view line;
  for (int count = 0; count < 20 && lines.Next(&line); ++count) {
    if (line.starts_with("#arch=")) return std::string(line);
    if (line.starts_with("[")) break;
  }
  return "";
}

Status WineRegistryBackend::CheckFullAccess() {
  if (!IsDirectory(env_, prefix_dir_)) {
    return Status(StatusCode::kFileNotFound,
                  "Der Wine-Präfix '" + prefix_dir_ + "' ist kein vorhandenes Verzeichnis.");
  }
  // Anything but a regular file is refused when it is read, in its own words.
  const std::string file_path = UserRegPath();
  const px::StatusOr<px::FileInfo> info = env_.Stat(file_path);
  if (info.ok() && info->kind == px::FileKind::kRegular && !MayWrite(env_, file_path)) {
    return Status(StatusCode::kReadOnly,
                  "Die Registrierungsdatei '" + file_path + "' ist schreibgeschützt.");
  }
  return Status::Ok();
}

px::StatusOr<Replacement> WineRegistryBackend::OpenOnce(const std::string& path, bool create) {
  const std::string file_path = UserRegPath();
  LoadedFile loaded;
  PX_RETURN_IF_ERROR(Load(path, &loaded));
  std::string appended;
  if (!loaded.identity.exists && !path.empty()) {
    // Wine makes user.reg on its first run; until then the file is ours to start.
    appended = WineRegFile::NewFileText(ArchLine());
    PX_RETURN_IF_ERROR(WineRegFile::Parse(appended, file_path, &loaded.content));
  }
  if (loaded.content.HasKey(path)) return Replacement::kDone;
  if (!create) {
    return Status(StatusCode::kFileNotFound,
                  "Der Schlüssel '" + path + "' existiert nicht in '" + file_path + "'.");
  }
  appended += loaded.content.KeySection(path, std::chrono::system_clock::now());
  return ReplaceFileAtomically(env_, file_path, loaded.identity, loaded.file.get(), appended);
}

Status WineRegistryBackend::OpenKey(RootKey root, const std::string& path, bool create,
                                    KeyHandle* key) {
  if (root != RootKey::kCurrentUser) {
    return Status(StatusCode::kFileNotFound, "Wine hält hier nur HKEY_CURRENT_USER.");
  }
  if (!ValidKeyPath(path)) {
    return Status(StatusCode::kInvalidValue, "Ungültiger Schlüsselname '" + path + "'.");
  }
  PX_RETURN_IF_ERROR(CheckFullAccess());

  // Held from the read to the rename, so that another of our programs reads
  // the file only once this one's key is in it.
  RegistryWriterLock writers(env_, prefix_dir_);
  if (create) PX_RETURN_IF_ERROR(writers.Acquire());
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    const px::StatusOr<Replacement> opened = OpenOnce(path, create);
    if (!opened.ok()) return opened.status();
    // Another program put its own version in place meanwhile: start again from it.
    if (opened.value() == Replacement::kFileChangedMeanwhile) continue;
    *key = next_handle_++;
    open_keys_.emplace(*key, path);
    return Status::Ok();
  }
  return Status(StatusCode::kLocked,
                "Die Registrierungsdatei '" + UserRegPath() + "' wurde " +
                    std::to_string(kWriteAttempts) +
                    "-mal hintereinander von einem anderen Programm geändert, während der "
                    "Schlüssel '" +
                    path + "' angelegt werden sollte; sie bleibt, wie sie ist.");
}

Status WineRegistryBackend::QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                                       uint8_t* data, uint32_t* size) {
  const auto open_key = open_keys_.find(key);
  if (open_key == open_keys_.end()) {
    return Status(StatusCode::kInvalidValue, "Der Registrierungsschlüssel ist nicht geöffnet.");
  }
  const std::string& path = open_key->second;
  LoadedFile loaded;
  PX_RETURN_IF_ERROR(Load(path, &loaded));
  const WineRegValue* value =
      loaded.identity.exists ? loaded.content.FindValue(path, name) : nullptr;
  if (value == nullptr) {
    return Status(StatusCode::kFileNotFound,
                  "Der Wert '" + name + "' fehlt im Schlüssel '" + path + "'.");
  }
  return HandOutValue(*value, name, type, data, size);
}

void WineRegistryBackend::CloseKey(KeyHandle key) {
  open_keys_.erase(key);
}

}  // namespace reg
