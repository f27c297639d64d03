#include "platform/registry/posix/WineRegistryBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/paradox/env/SystemErrorText.h"
#include "platform/paradox/env/posix/WinePrefix.h"
#include "platform/registry/RegistryText.h"
#include "platform/registry/posix/FileLineReader.h"
#include "platform/registry/posix/RegistryWriterLock.h"
#include "platform/registry/posix/RegularFile.h"
#include "platform/registry/posix/ReplaceFileAtomically.h"
#include "platform/registry/posix/ValueHandOut.h"

namespace reg {
namespace {

// Far above any line Wine writes (long data continues on the next line);
// a longer one would have to be held whole.
constexpr size_t kMaxLineBytes = 16 << 20;
// A program that keeps changing the file while we add our key gets a few
// chances to finish before we give up.
constexpr int kWriteAttempts = 5;
// Windows' limit for one key name.
constexpr size_t kMaxKeyNameUnits = 255;

// Closes the file it holds when it goes away.
class ScopedFd {
 public:
  ScopedFd() = default;
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int* out() { return &fd_; }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

WineRegistryBackend::WineRegistryBackend() : prefix_dir_(DefaultPrefixDir()) {}

WineRegistryBackend::WineRegistryBackend(std::string prefix_dir)
    : prefix_dir_(std::move(prefix_dir)) {}

std::string WineRegistryBackend::DefaultPrefixDir() {
  return px::WinePrefixDir();
}

RegResult WineRegistryBackend::Load(const std::string& key_path, WineRegFile* file, int* fd,
                                    FileIdentity* identity) const {
  const std::string path = UserRegPath();
  struct stat info;
  RegResult result = OpenRegularFile(path, fd, &info);
  if (!result.ok() || *fd < 0) {
    *identity = FileIdentity::Missing();
    return result;
  }
  *identity = FileIdentity::Of(info);
  FileLineReader lines(*fd, path, kMaxLineBytes);
  return WineRegFile::Scan(lines, path, key_path, file);
}

std::string WineRegistryBackend::ArchLine() const {
  const std::string path = prefix_dir_ + "/system.reg";
  ScopedFd fd;
  struct stat info;
  if (!OpenRegularFile(path, fd.out(), &info).ok() || fd.get() < 0) return "";
  // The line comes before the first key, near the top of the file.
  FileLineReader lines(fd.get(), path, 4096);
  std::string_view line;
  for (int count = 0; count < 20 && lines.Next(&line); ++count) {
    if (line.starts_with("#arch=")) return std::string(line);
    if (line.starts_with("[")) break;
  }
  return "";
}

RegResult WineRegistryBackend::OpenKey(RootKey root, const std::string& path, bool create,
                                       KeyHandle* key) {
  if (root != RootKey::kCurrentUser) {
    return RegResult(RegCode::kNotFound, "Wine hält hier nur HKEY_CURRENT_USER.");
  }
  if (!ValidKeyPath(path)) {
    return RegResult(RegCode::kInvalidArgument, "Ungültiger Schlüsselname '" + path + "'.");
  }
  if (!IsDirectory(prefix_dir_)) {
    return RegResult(RegCode::kNotFound,
                     "Der Wine-Präfix '" + prefix_dir_ + "' ist kein vorhandenes Verzeichnis.");
  }
  const std::string file_path = UserRegPath();
  struct stat info;
  if (::stat(file_path.c_str(), &info) == 0 &&
      ((info.st_mode & 0222) == 0 || ::access(file_path.c_str(), W_OK) != 0)) {
    return RegResult(RegCode::kAccessDenied,
                     "Die Registrierungsdatei '" + file_path + "' ist schreibgeschützt.");
  }

  // Held from the read to the rename, so that another of our programs reads
  // the file only once this one's key is in it.
  RegistryWriterLock writers(prefix_dir_);
  if (create) {
    const RegResult locked = writers.Acquire();
    if (!locked.ok()) return locked;
  }
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    WineRegFile file;
    ScopedFd fd;
    FileIdentity identity;
    RegResult result = Load(path, &file, fd.out(), &identity);
    if (!result.ok()) return result;
    std::string appended;
    if (!identity.exists && !path.empty()) {
      // Wine makes user.reg on its first run; until then the file is ours to start.
      appended = WineRegFile::NewFileText(ArchLine());
      result = WineRegFile::Parse(appended, file_path, &file);
      if (!result.ok()) return result;
    }
    if (!file.HasKey(path)) {
      if (!create) {
        return RegResult(RegCode::kNotFound,
                         "Der Schlüssel '" + path + "' existiert nicht in '" + file_path + "'.");
      }
      appended += file.KeySection(path, std::chrono::system_clock::now());
      result = ReplaceFileAtomically(file_path, identity, fd.get(), appended);
      // Another program put its own version in place meanwhile: start again from it.
      if (result.code() == RegCode::kChanged) continue;
      if (!result.ok()) return result;
    }
    *key = next_handle_++;
    open_keys_.emplace(*key, path);
    return RegResult::Ok();
  }
  return RegResult(RegCode::kChanged,
                   "Die Registrierungsdatei '" + file_path + "' wurde " +
                       std::to_string(kWriteAttempts) +
                       "-mal hintereinander von einem anderen Programm geändert, während der "
                       "Schlüssel '" +
                       path + "' angelegt werden sollte; sie bleibt, wie sie ist.");
}

RegResult WineRegistryBackend::QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                                          uint8_t* data, uint32_t* size) {
  const auto open_key = open_keys_.find(key);
  if (open_key == open_keys_.end()) {
    return RegResult(RegCode::kInvalidHandle, "Der Registrierungsschlüssel ist nicht geöffnet.");
  }
  const std::string& path = open_key->second;
  WineRegFile file;
  ScopedFd fd;
  FileIdentity identity;
  RegResult result = Load(path, &file, fd.out(), &identity);
  if (!result.ok()) return result;
  const WineRegValue* value = identity.exists ? file.FindValue(path, name) : nullptr;
  if (value == nullptr) {
    return RegResult(RegCode::kNotFound,
                     "Der Wert '" + name + "' fehlt im Schlüssel '" + path + "'.");
  }
  return HandOutValue(*value, name, type, data, size);
}

void WineRegistryBackend::CloseKey(KeyHandle key) {
  open_keys_.erase(key);
}

}  // namespace reg
