/*
 * Serves the registry calls from the user.reg file of a Wine prefix, on platforms other than
 * Windows. A handle stands only for a key path in open_keys_, not for loaded data: OpenKey and
 * QueryValue each read and parse the file anew, so changes made by other programs are seen.
 * OpenKey is the one operation that writes, and only when it has to create a key; it then replaces
 * the file with its full text plus the new section. CloseKey merely forgets the path.
 */
#ifndef _WIN32

#include "platform/registry/WineRegistryBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/paradox/SystemErrorText.h"
#include "platform/paradox/posix/WinePrefix.h"
#include "platform/registry/RegistryText.h"
#include "platform/registry/ReplaceFileAtomically.h"

namespace reg {
namespace {

// Far above any real user.reg; a larger file is not read into memory.
constexpr off_t kMaxFileSize = 256 << 20;
// Windows' limit for one key name.
constexpr size_t kMaxKeyNameUnits = 255;

// Only EACCES counts as denied access; other errors are reported as kIoError.
RegResult ReadFailure(const std::string& path, int error) {
  return RegResult(error == EACCES ? RegCode::kAccessDenied : RegCode::kIoError,
                   "Die Datei '" + path + "' konnte nicht gelesen werden (" +
                       px::SystemErrorText(error) + ").");
}

// Reads at most `limit` bytes; a larger file is refused unless `truncate`.
RegResult ReadFile(const std::string& path, off_t limit, bool truncate, std::string* out,
                   bool* exists) {
  *exists = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is not an error: the result is Ok with *exists false, and callers must look at
  // both.
  if (fd < 0) return errno == ENOENT ? RegResult::Ok() : ReadFailure(path, errno);
  *exists = true;
  struct stat info;
  RegResult result;
  if (::fstat(fd, &info) != 0) {
    result = ReadFailure(path, errno);
  } else if (!S_ISREG(info.st_mode)) {
    // A directory can be opened for reading too, so the kind of file is checked before its size is
    // used.
    result = RegResult(RegCode::kIoError, "'" + path + "' ist keine gewöhnliche Datei.");
  } else if (info.st_size > limit && !truncate) {
    result = RegResult(RegCode::kDamaged,
                       "Die Registrierungsdatei '" + path + "' ist unplausibel groß.");
  } else {
    // The size is fixed here: bytes added to the file while it is being read are not picked up.
    out->resize(static_cast<size_t>(std::min(info.st_size, limit)));
    size_t done = 0;
    while (done < out->size()) {
      const ssize_t got = ::read(fd, out->data() + done, out->size() - done);
      // A signal interrupted the call before it read anything, so it is simply repeated.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result = ReadFailure(path, errno);
        break;
      }
      if (got == 0) break;  // shrank while we read; what we have is the file now
      done += static_cast<size_t>(got);
    }
    // Cuts off the zero bytes resize() put in place of data that never came.
    out->resize(done);
  }
  ::close(fd);
  return result;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Splits at each backslash and refuses empty components, so "\a", "a\" and "a\\b" fail while "a\b"
// passes. The length limit counts UTF-16 units, not the bytes of the UTF-8 path.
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

// With *exists false the result is Ok and *file is left untouched, so callers must treat it as
// holding no keys.
RegResult WineRegistryBackend::Load(WineRegFile* file, bool* exists) const {
  const std::string path = UserRegPath();
  std::string text;
  RegResult result = ReadFile(path, kMaxFileSize, false, &text, exists);
  if (!result.ok() || !*exists) return result;
  return WineRegFile::Parse(std::move(text), path, file);
}

// Takes the architecture line from the prefix's system.reg so that a new user.reg carries the same
// one. Only the first 4096 bytes are read. An unreadable or missing file, or one without the line,
// gives "", and NewFileText then leaves the line out.
std::string WineRegistryBackend::ArchLine() const {
  std::string head;
  bool exists;
  if (!ReadFile(prefix_dir_ + "/system.reg", 4096, true, &head, &exists).ok()) return "";
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) break;  // a cut-off line is not to be trusted
    std::string_view line = std::string_view(head).substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("#arch=")) return std::string(line);
    if (line.starts_with("[")) break;  // the line comes before the first key
    start = end + 1;
  }
  return "";
}

// The cheap checks come before the file is loaded, and a handle is issued only after a needed
// write has succeeded. *key is not touched on failure.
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
  // access() alone is not enough: for the superuser it permits writing even when no write bit is
  // set. A file that does not exist passes, since it may still be created.
  if (::stat(file_path.c_str(), &info) == 0 &&
      ((info.st_mode & 0222) == 0 || ::access(file_path.c_str(), W_OK) != 0)) {
    return RegResult(RegCode::kAccessDenied,
                     "Die Registrierungsdatei '" + file_path + "' ist schreibgeschützt.");
  }

  WineRegFile file;
  bool exists;
  RegResult result = Load(&file, &exists);
  if (!result.ok()) return result;
  // The root is left out because HasKey finds it in any file. Opening it in a prefix without
  // user.reg therefore creates nothing.
  if (!exists && !path.empty()) {
    // Wine makes user.reg on its first run; until then the file is ours to start.
    result = WineRegFile::Parse(WineRegFile::NewFileText(ArchLine()), file_path, &file);
    if (!result.ok()) return result;
  }
  if (!file.HasKey(path)) {
    if (!create) {
      return RegResult(RegCode::kNotFound,
                       "Der Schlüssel '" + path + "' existiert nicht in '" + file_path + "'.");
    }
    file.AddKey(path, std::chrono::system_clock::now());
    result = ReplaceFileAtomically(file_path, file.text());
    if (!result.ok()) return result;
  }
  *key = next_handle_++;
  // Keeps the path as the caller spelled it; QueryValue's lookup folds it each time.
  open_keys_.emplace(*key, path);
  return RegResult::Ok();
}

// With `data` null only type and size are reported and *size is not read; otherwise *size is the
// capacity on entry. The file is read again on each call, so a value may have grown since its size
// was queried, and the caller then gets kMoreData with the new size.
RegResult WineRegistryBackend::QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                                          uint8_t* data, uint32_t* size) {
  const auto open_key = open_keys_.find(key);
  if (open_key == open_keys_.end()) {
    return RegResult(RegCode::kInvalidHandle, "Der Registrierungsschlüssel ist nicht geöffnet.");
  }
  const std::string& path = open_key->second;
  WineRegFile file;
  bool exists;
  RegResult result = Load(&file, &exists);
  if (!result.ok()) return result;
  // A file that has vanished since the key was opened is reported like a missing value.
  const WineRegValue* value = exists ? file.FindValue(path, name) : nullptr;
  if (value == nullptr) {
    return RegResult(RegCode::kNotFound,
                     "Der Wert '" + name + "' fehlt im Schlüssel '" + path + "'.");
  }

  std::string bytes;
  if (value->type == kRegSz || value->type == kRegExpandSz || value->type == kRegMultiSz) {
    // The narrow API hands out text in the program's code page: UTF-8 here.
    std::u16string units(value->data.size() / 2, u'\0');
    // Joins the little-endian byte pairs: E9 00 becomes the unit 0x00E9, which is C3 A9 in UTF-8.
    // An odd last byte has no partner and is dropped.
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(value->data[2 * i] | (value->data[2 * i + 1] << 8));
    }
    bytes = Utf16ToUtf8(units);
  } else {
    bytes.assign(value->data.begin(), value->data.end());
  }

  // Counted after the conversion, so for text this is the size in UTF-8, which can differ from
  // that of the stored data.
  const uint32_t needed = static_cast<uint32_t>(bytes.size());
  if (type != nullptr) *type = value->type;
  if (data != nullptr) {
    if (*size < needed) {
      *size = needed;
      return RegResult(RegCode::kMoreData, "Der Puffer für den Wert '" + name + "' ist zu klein.");
    }
    std::memcpy(data, bytes.data(), bytes.size());
  }
  *size = needed;
  return RegResult::Ok();
}

void WineRegistryBackend::CloseKey(KeyHandle key) {
  // Erasing an unknown handle does nothing, so closing a key twice is harmless. There is nothing
  // left to write, as OpenKey has already stored a new key.
  open_keys_.erase(key);
}

std::unique_ptr<RegistryBackend> CreateDefaultRegistryBackend() {
  return std::make_unique<WineRegistryBackend>();
}

}  // namespace reg

#endif  // _WIN32
