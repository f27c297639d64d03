#pragma once

#include "platform/registry/RegistryBackend.h"

namespace reg {

// The system registry. Names and text go through the wide calls and are
// UTF-8 on our side, as everywhere else in the program.
class Win32RegistryBackend : public RegistryBackend {
 public:
  px::Status OpenKey(RootKey root, const std::string& path, bool create, KeyHandle* key) override;
  px::Status QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
  void CloseKey(KeyHandle key) override;
};

}  // namespace reg
