#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/paradox/env/Env.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/WineRegFile.h"
#include "platform/registry/posix/WineRegistryBackend.h"

namespace reg {

// HKEY_CURRENT_USER of a prefix whose Wine server is running, reached through
// Wine itself. The server holds the live registry and saves user.reg only
// now and then: a value the label application has just set is not in the
// file yet, and a key written into the file would be lost at the server's
// next save. So the key is read with Wine's `reg export` and created with
// `reg import` (which, unlike `reg add`, creates it without a value).
//
// Opening reads the key's values once; queries answer from them. Each Wine
// call costs about half a second, which is why the program asks for this
// back end only while a server runs (WineServerRunning). The files it
// exchanges with Wine, and user.reg, are read and written through `env`.
//
// A server started by another Wine than the `wine` on PATH (a runner of a
// games manager, another version) does not answer ours. Then the key is read
// from user.reg, the server's last saved copy, as without a server; a key
// missing there is not created, since the server would drop a key written
// into the file behind its back.
class LiveWineRegistryBackend : public RegistryBackend {
 public:
  LiveWineRegistryBackend(px::Env& env, std::string prefix_dir);

  px::Status OpenKey(RootKey root, const std::string& path, bool create, KeyHandle* key) override;
  px::Status QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
  void CloseKey(KeyHandle key) override;

 private:
  struct OpenKeyState {
    std::string path;
    WineRegFile values;
  };
  // The key as the server holds it; kFileNotFound when Wine says it is missing.
  px::Status Export(const std::string& path, WineRegFile* values) const;
  px::Status CreateEmptyKey(const std::string& path) const;
  // Opens the key in user.reg, never creating it.
  px::Status OpenSavedCopy(RootKey root, const std::string& path, KeyHandle* key);

  px::Env& env_;
  std::string prefix_dir_;
  std::map<KeyHandle, OpenKeyState> open_keys_;
  KeyHandle next_handle_ = 1;
  // Set once Wine did not answer: every later call goes to user.reg.
  std::unique_ptr<WineRegistryBackend> saved_copy_;
};

}  // namespace reg
