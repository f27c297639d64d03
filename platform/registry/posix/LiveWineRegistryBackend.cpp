/*
 * Serves registry reads by running Wine's reg program and exchanging one file with it in a
 * temporary folder. OpenKey exports the key, creates it by an import if it is missing and the
 * caller wants that, and keeps the parsed values under a new handle, from which QueryValue answers
 * without another Wine call. When neither export nor creation succeeds, OpenSavedCopy sets
 * saved_copy_, and from then on each public call is passed to that back end.
 */
#include "platform/registry/posix/LiveWineRegistryBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/registry/posix/RegExportFile.h"
#include "platform/registry/posix/ValueHandOut.h"
#include "platform/registry/posix/WineProgram.h"

namespace reg {
namespace {

// A folder of our own in the temporary folder for the files Wine reads and
// writes, removed with everything in it when it goes away.
class ExchangeFolder {
 public:
  ExchangeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is unset, empty or relative gives way to /tmp, since the path handed to Wine
    // has to be absolute.
    std::string pattern =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/etikettenimport-reg-XXXXXX";
    // mkdtemp writes the final name over the X's in pattern itself. On failure path_ stays empty,
    // which ok() reports and the destructor heeds.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // rmdir removes only an empty folder, so the file has to go first. A file that was never written
  // just makes unlink fail, which does no harm.
  ~ExchangeFolder() {
    if (path_.empty()) return;
    ::unlink(File().c_str());
    ::rmdir(path_.c_str());
  }
  // A copy would remove the same folder a second time, while the other object may still use it.
  ExchangeFolder(const ExchangeFolder&) = delete;
  ExchangeFolder& operator=(const ExchangeFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string File() const { return path_ + "/key.reg"; }
  // The file's name for a Windows program: Wine reads "\\?\unix\…" as the
  // Unix path, whatever drives the prefix has.
  std::string WindowsFile() const {
    std::string name = "\\\\?\\unix" + File();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    return name;
  }

 private:
  std::string path_;
};

// Appends to *bytes, so the caller passes an empty string. On a read error the result is false,
// though *bytes may already hold a part.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes->append(buffer, got);
  ::close(fd);
  return got == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  // O_EXCL insists on a new file, and mode 0600 keeps the registry text from other users.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // close comes first in the condition so that it runs even after a failed or short write, both of
  // which count as failure.
  return ::close(fd) == 0 && written;
}

RegResult NoExchangeFolder() {
  return RegResult(RegCode::kIoError,
                   "Im temporären Ordner konnte kein Ordner für den Austausch mit Wine angelegt "
                   "werden.");
}

}  // namespace

LiveWineRegistryBackend::LiveWineRegistryBackend(std::string prefix_dir)
    : prefix_dir_(std::move(prefix_dir)) {}

// The code of the result steers OpenKey: kNotFound lets it try to create the key, whereas
// kIoError, for a Wine that did not start, ended abnormally or ran out of time, sends it straight
// to the saved copy. The folder lives until the return, after the file has been read into memory.
RegResult LiveWineRegistryBackend::Export(const std::string& path, WineRegFile* values) const {
  ExchangeFolder folder;
  if (!folder.ok()) return NoExchangeFolder();
  // Each argument reaches Wine as its own string with no shell between, so blanks in the key path
  // need no quoting.
  const int code = RunWineProgram(
      prefix_dir_, {"reg", "export", "HKEY_CURRENT_USER\\" + path, folder.WindowsFile(), "/y"});
  if (code < 0) {
    return RegResult(RegCode::kIoError, "Wine ließ sich für den Wine-Präfix '" + prefix_dir_ +
                                            "' nicht starten oder antwortete nicht.");
  }
  std::string bytes;
  // An exit code of 0 without a readable file counts as a missing key too.
  if (code != 0 || !ReadWholeFile(folder.File(), &bytes)) {
    return RegResult(RegCode::kNotFound, "Wine kennt den Schlüssel '" + path +
                                             "' im Wine-Präfix '" + prefix_dir_ + "' nicht.");
  }
  return ReadRegExport(bytes, folder.File(), path, values);
}

// Writes the import file first and then has Wine read it; any exit code but 0 is a failure,
// including the -1 of a program that did not run.
RegResult LiveWineRegistryBackend::CreateEmptyKey(const std::string& path) const {
  ExchangeFolder folder;
  if (!folder.ok()) return NoExchangeFolder();
  if (!WriteWholeFile(folder.File(), RegImportOfEmptyKey(path))) return NoExchangeFolder();
  if (RunWineProgram(prefix_dir_, {"reg", "import", folder.WindowsFile()}) != 0) {
    return RegResult(RegCode::kIoError, "Wine konnte den Schlüssel '" + path +
                                            "' im Wine-Präfix '" + prefix_dir_ +
                                            "' nicht anlegen.");
  }
  return RegResult::Ok();
}

RegResult LiveWineRegistryBackend::OpenKey(RootKey root, const std::string& path, bool create,
                                           KeyHandle* key) {
  if (root != RootKey::kCurrentUser) {
    return RegResult(RegCode::kNotFound, "Wine hält hier nur HKEY_CURRENT_USER.");
  }
  // After the switch to the saved copy, create is passed as false whatever the caller asked.
  if (saved_copy_) return saved_copy_->OpenKey(root, path, false, key);
  // Filled locally and moved into open_keys_ only on success, so a failed open leaves no handle
  // behind.
  OpenKeyState state{path, WineRegFile()};
  RegResult result = Export(path, &state.values);
  // Wine's reg fails alike for a missing key and for a server it cannot talk
  // to; creating the key tells them apart without a further call where the
  // key is missing indeed, the usual case.
  if (result.code() == RegCode::kNotFound && create) {
    result = CreateEmptyKey(path);
    // A key just created holds no values.
    if (result.ok()) result = WineRegFile::Parse("WINE REGISTRY Version 2\n", "", &state.values);
  }
  // Every remaining failure ends here, a damaged export as well as a refused import; the caller
  // then gets the result of the saved copy, not the first error.
  if (!result.ok()) return OpenSavedCopy(root, path, key);
  *key = next_handle_++;
  open_keys_.emplace(*key, std::move(state));
  return RegResult::Ok();
}

RegResult LiveWineRegistryBackend::OpenSavedCopy(RootKey root, const std::string& path,
                                                 KeyHandle* key) {
  saved_copy_ = std::make_unique<WineRegistryBackend>(prefix_dir_);
  RegResult result = saved_copy_->OpenKey(root, path, false, key);
  // Only a missing key gets the longer message, which explains why it was not created; success and
  // other errors pass through unchanged.
  if (result.code() != RegCode::kNotFound) return result;
  return RegResult(RegCode::kNotFound,
                   "Wine antwortet für den Wine-Präfix '" + prefix_dir_ +
                       "' nicht, und in seiner gespeicherten Registrierung fehlt der Schlüssel '" +
                       path + "'; solange Wine läuft, kann er nicht angelegt werden.");
}

// Values are those read when the key was opened; a change made in Wine since then shows only after
// opening the key again.
RegResult LiveWineRegistryBackend::QueryValue(KeyHandle key, const std::string& name,
                                              uint32_t* type, uint8_t* data, uint32_t* size) {
  if (saved_copy_) return saved_copy_->QueryValue(key, name, type, data, size);
  const auto open_key = open_keys_.find(key);
  if (open_key == open_keys_.end()) {
    return RegResult(RegCode::kInvalidHandle, "Der Registrierungsschlüssel ist nicht geöffnet.");
  }
  const OpenKeyState& state = open_key->second;
  const WineRegValue* value = state.values.FindValue(state.path, name);
  if (value == nullptr) {
    return RegResult(RegCode::kNotFound,
                     "Der Wert '" + name + "' fehlt im Schlüssel '" + state.path + "'.");
  }
  return HandOutValue(*value, name, type, data, size);
}

void LiveWineRegistryBackend::CloseKey(KeyHandle key) {
  if (saved_copy_) return saved_copy_->CloseKey(key);
  // Erasing a handle that is not in the map does nothing, so closing twice is harmless here.
  open_keys_.erase(key);
}

}  // namespace reg
