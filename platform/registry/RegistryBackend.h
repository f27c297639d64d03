#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"

namespace reg {

// The predefined roots, numbered as Windows numbers them. Only the current
// user's root is used by the program.
enum class RootKey : uint32_t { kCurrentUser = 0x80000001u };

// Value types with the numbers Windows gives them (they are stored in files).
enum ValueType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
};

using KeyHandle = std::uintptr_t;

// The few registry calls the program makes, with the semantics of the
// Windows API they stand for, so that TRegistry behaves the same on every
// back end and tests can script a back end that fails where Windows can.
//
// A failure is the engine's Status, its German text naming the file or key
// concerned: kFileNotFound for a key or value that does not exist (or a
// registry whose home is missing), kReadOnly for a key that may be read but
// not written, kInvalidValue for a handle that is not open, a key path the
// registry cannot hold or a buffer too small for the data, kCorrupt for a
// registry file that cannot be understood, kLocked for a file that another
// program kept changing or holding, kIoError for anything else.
class RegistryBackend {
 public:
  virtual ~RegistryBackend() = default;

  // Opens `path` (components separated by '\', relative to `root`) with full
  // access. With `create`, a missing key and its missing parents are created
  // empty and persistent. Fails for a key that may be read but not written.
  virtual px::Status OpenKey(RootKey root, const std::string& path, bool create,
                             KeyHandle* key) = 0;

  // Queries a value ("" is the key's default value). With `data` null only
  // *type and *size (bytes needed) are set. Otherwise *size is the capacity of
  // `data` on entry and the bytes stored on return; a buffer that is too small
  // gives kInvalidValue with the size needed. String data is UTF-8 and includes the
  // terminating NUL as stored.
  virtual px::Status QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                                uint8_t* data, uint32_t* size) = 0;

  virtual void CloseKey(KeyHandle key) = 0;
};

// The platform's registry: Wine's user.reg on POSIX, read and written through
// `env`; the system registry on Windows, which is no file of ours.
std::unique_ptr<RegistryBackend> CreateDefaultRegistryBackend(px::Env& env);

}  // namespace reg
