#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

enum class RegCode {
  kOk = 0,
  kNotFound,         // key or value does not exist, or the registry's home is missing
  kAccessDenied,     // the key exists but cannot be opened with full access
  kMoreData,         // the caller's buffer is smaller than the value's data
  kInvalidHandle,    // the key handle is not open
  kInvalidArgument,  // a key path the registry cannot hold
  kDamaged,          // the registry file cannot be understood
  kChanged,          // the registry file was changed by another program while we wrote
  kIoError,          // any other failure of the operating system
};

// Outcome of a back-end call: a code and, on failure, a German text that
// names the file or key concerned.
class [[nodiscard]] RegResult {
 public:
  RegResult() = default;
  RegResult(RegCode code, std::string message) : code_(code), message_(std::move(message)) {}
  static RegResult Ok() { return RegResult(); }

  bool ok() const { return code_ == RegCode::kOk; }
  RegCode code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  RegCode code_ = RegCode::kOk;
  std::string message_;
};

using KeyHandle = std::uintptr_t;

// The few registry calls the program makes, with the semantics of the
// Windows API they stand for, so that TRegistry behaves the same on every
// back end and tests can script a back end that fails where Windows can.
class RegistryBackend {
 public:
  virtual ~RegistryBackend() = default;

  // Opens `path` (components separated by '\', relative to `root`) with full
  // access. With `create`, a missing key and its missing parents are created
  // empty and persistent. Fails for a key that may be read but not written.
  virtual RegResult OpenKey(RootKey root, const std::string& path, bool create, KeyHandle* key) = 0;

  // Queries a value ("" is the key's default value). With `data` null only
  // *type and *size (bytes needed) are set. Otherwise *size is the capacity of
  // `data` on entry and the bytes stored on return; a buffer that is too small
  // gives kMoreData with the size needed. String data is UTF-8 and includes the
  // terminating NUL as stored.
  virtual RegResult QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                               uint8_t* data, uint32_t* size) = 0;

  virtual void CloseKey(KeyHandle key) = 0;
};

// The platform's registry: Wine's user.reg on POSIX, the system registry on Windows.
std::unique_ptr<RegistryBackend> CreateDefaultRegistryBackend();

}  // namespace reg
