#pragma once

#include <map>
#include <string>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/WineRegFile.h"
#include "platform/registry/posix/FileIdentity.h"

namespace reg {

// HKEY_CURRENT_USER as Wine keeps it: the text file user.reg in the Wine
// prefix, where the user's Windows programs find their settings too.
//
// Full access needs the prefix directory and a user.reg that may be written.
// A file whose permission bits grant writing to nobody counts as read-only
// even for root, as the read-only attribute does on Windows. Creating a key
// rewrites the file atomically; reading never changes it. Each query reads
// the file afresh, so a value changed by another program between the two
// queries of a read is seen as Windows would see it.
class WineRegistryBackend : public RegistryBackend {
 public:
  // The prefix named by $WINEPREFIX, else ~/.wine.
  WineRegistryBackend();
  explicit WineRegistryBackend(std::string prefix_dir);

  static std::string DefaultPrefixDir();
  std::string UserRegPath() const { return prefix_dir_ + "/user.reg"; }

  RegResult OpenKey(RootKey root, const std::string& path, bool create, KeyHandle* key) override;
  RegResult QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                       uint32_t* size) override;
  void CloseKey(KeyHandle key) override;

 private:
  // Reads user.reg as far as the key `key_path` needs, line by line. *fd is
  // left open on the file read (-1 when there is none), so that a rewrite
  // copies the very file that was read; *identity says which file that was.
  RegResult Load(const std::string& key_path, WineRegFile* file, int* fd,
                 FileIdentity* identity) const;
  // The "#arch=" line of the prefix's system.reg, so that a user.reg we
  // create first says what Wine would have written.
  std::string ArchLine() const;

  std::string prefix_dir_;
  std::map<KeyHandle, std::string> open_keys_;
  KeyHandle next_handle_ = 1;
};

}  // namespace reg
