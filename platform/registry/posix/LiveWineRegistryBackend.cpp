#include "platform/registry/posix/LiveWineRegistryBackend.h"

#include <unistd.h>

#include <cstdlib>
#include <span>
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
  explicit ExchangeFolder(px::Env& env) : env_(env) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/etikettenimport-reg-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ExchangeFolder() {
    if (path_.empty()) return;
    (void)env_.Remove(File());
    ::rmdir(path_.c_str());
  }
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
  px::Env& env_;
  std::string path_;
};

bool ReadWholeFile(px::Env& env, const std::string& path, std::string* bytes) {
  px::StatusOr<std::unique_ptr<px::File>> file = env.Open(path, px::OpenMode::kRead);
  if (!file.ok()) return false;
  px::StatusOr<uint64_t> size = (*file)->Size();
  if (!size.ok()) return false;
  bytes->resize(static_cast<size_t>(*size));
  const std::span out(reinterpret_cast<uint8_t*>(bytes->data()), bytes->size());
  size_t got = 0;
  if (!(*file)->ReadAt(0, out, &got).ok()) return false;
  bytes->resize(got);
  return true;
}

bool WriteWholeFile(px::Env& env, const std::string& path, const std::string& bytes) {
  px::StatusOr<std::unique_ptr<px::File>> file = env.Open(path, px::OpenMode::kCreateExclusive);
  const std::span data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return file.ok() && (*file)->WriteAt(0, data).ok();
}

px::Status NoExchangeFolder() {
  return px::Status(px::StatusCode::kIoError,
                    "Im temporären Ordner konnte kein Ordner für den Austausch mit Wine angelegt "
                    "werden.");
}

}  // namespace

LiveWineRegistryBackend::LiveWineRegistryBackend(px::Env& env, std::string prefix_dir)
    : env_(env), prefix_dir_(std::move(prefix_dir)) {}

px::Status LiveWineRegistryBackend::Export(const std::string& path, WineRegFile* values) const {
  ExchangeFolder folder(env_);
  if (!folder.ok()) return NoExchangeFolder();
  const int code =
      RunWineProgram(env_, prefix_dir_,
                     {"reg", "export", "HKEY_CURRENT_USER\\" + path, folder.WindowsFile(), "/y"});
  if (code < 0) {
    return px::Status(px::StatusCode::kIoError, "Wine ließ sich für den Wine-Präfix '" +
                                                    prefix_dir_ +
                                                    "' nicht starten oder antwortete nicht.");
  }
  std::string bytes;
  if (code != 0 || !ReadWholeFile(env_, folder.File(), &bytes)) {
    return px::Status(
        px::StatusCode::kFileNotFound,
        "Wine kennt den Schlüssel '" + path + "' im Wine-Präfix '" + prefix_dir_ + "' nicht.");
  }
  return ReadRegExport(bytes, folder.File(), path, values);
}

px::Status LiveWineRegistryBackend::CreateEmptyKey(const std::string& path) const {
  ExchangeFolder folder(env_);
  if (!folder.ok()) return NoExchangeFolder();
  if (!WriteWholeFile(env_, folder.File(), RegImportOfEmptyKey(path))) return NoExchangeFolder();
  if (RunWineProgram(env_, prefix_dir_, {"reg", "import", folder.WindowsFile()}) != 0) {
    return px::Status(px::StatusCode::kIoError, "Wine konnte den Schlüssel '" + path +
                                                    "' im Wine-Präfix '" + prefix_dir_ +
                                                    "' nicht anlegen.");
  }
  return px::Status::Ok();
}

px::Status LiveWineRegistryBackend::OpenKey(RootKey root, const std::string& path, bool create,
                                            KeyHandle* key) {
  if (root != RootKey::kCurrentUser) {
    return px::Status(px::StatusCode::kFileNotFound, "Wine hält hier nur HKEY_CURRENT_USER.");
  }
  if (saved_copy_) return saved_copy_->OpenKey(root, path, false, key);
  OpenKeyState state{path, WineRegFile()};
  px::Status result = Export(path, &state.values);
  // Wine's reg fails alike for a missing key and for a server it cannot talk
  // to; creating the key tells them apart without a further call where the
  // key is missing indeed, the usual case. A key just created holds no
  // values, and a failed export has left state.values empty.
  if (result.code() == px::StatusCode::kFileNotFound && create) result = CreateEmptyKey(path);
  if (!result.ok()) return OpenSavedCopy(root, path, key);
  *key = next_handle_++;
  open_keys_.emplace(*key, std::move(state));
  return px::Status::Ok();
}

px::Status LiveWineRegistryBackend::OpenSavedCopy(RootKey root, const std::string& path,
                                                  KeyHandle* key) {
  saved_copy_ = std::make_unique<WineRegistryBackend>(env_, prefix_dir_);
  px::Status result = saved_copy_->OpenKey(root, path, false, key);
  if (result.code() != px::StatusCode::kFileNotFound) return result;
  return px::Status(px::StatusCode::kFileNotFound,
                    "Wine antwortet für den Wine-Präfix '" + prefix_dir_ +
                        "' nicht, und in seiner gespeicherten Registrierung fehlt der Schlüssel '" +
                        path + "'; solange Wine läuft, kann er nicht angelegt werden.");
}

px::Status LiveWineRegistryBackend::QueryValue(KeyHandle key, const std::string& name,
                                               uint32_t* type, uint8_t* data, uint32_t* size) {
  if (saved_copy_) return saved_copy_->QueryValue(key, name, type, data, size);
  const auto open_key = open_keys_.find(key);
  if (open_key == open_keys_.end()) {
    return px::Status(px::StatusCode::kInvalidValue,
                      "Der Registrierungsschlüssel ist nicht geöffnet.");
  }
  const OpenKeyState& state = open_key->second;
  const WineRegValue* value = state.values.FindValue(state.path, name);
  if (value == nullptr) {
    return px::Status(px::StatusCode::kFileNotFound,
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
