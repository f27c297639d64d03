/*
 * Carries the registry back end's calls over to the Windows API, and is compiled on Windows only.
 * The handle OpenKey gives out is the system's HKEY cast to KeyHandle; QueryValue and CloseKey
 * cast it back, so no table of open keys is needed. System errors from opening and querying pass
 * through FromSystem, which turns them into a RegCode and a German message.
 */
#ifdef _WIN32

#include "platform/registry/Win32RegistryBackend.h"

#include <windows.h>

#include <memory>
#include <string>

#include "platform/paradox/SystemErrorText.h"

namespace reg {
namespace {

// Folds related system errors into one code: a missing key and a missing path both become
// kNotFound. An error without a case becomes kIoError with the system's own text in the message.
RegResult FromSystem(LONG error, const std::string& what) {
  switch (error) {
    case ERROR_SUCCESS:
      return RegResult::Ok();
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return RegResult(RegCode::kNotFound, what + " existiert nicht.");
    case ERROR_ACCESS_DENIED:
      return RegResult(RegCode::kAccessDenied, "Kein Zugriff auf " + what + ".");
    case ERROR_MORE_DATA:
      return RegResult(RegCode::kMoreData, "Der Puffer für " + what + " ist zu klein.");
    case ERROR_INVALID_HANDLE:
      return RegResult(RegCode::kInvalidHandle, "Der Registrierungsschlüssel ist nicht geöffnet.");
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return RegResult(RegCode::kInvalidArgument, "Ungültiger Name für " + what + ".");
    default:
      return RegResult(RegCode::kIoError,
                       "Registrierungsfehler bei " + what + " (" +
                           px::WindowsErrorText(static_cast<unsigned long>(error)) + ").");
  }
}

HKEY SystemRoot(RootKey root) {
  switch (root) {
    case RootKey::kCurrentUser:
      return HKEY_CURRENT_USER;
  }
  return nullptr;
}

}  // namespace

RegResult Win32RegistryBackend::OpenKey(RootKey root, const std::string& path, bool create,
                                        KeyHandle* key) {
  HKEY opened = nullptr;
  LONG error;
  if (create) {
    // RegCreateKeyExA also opens a key that already exists; the disposition would tell the two
    // apart but is not passed on.
    DWORD disposition = 0;
    error = RegCreateKeyExA(SystemRoot(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &opened, &disposition);
  } else {
    error = RegOpenKeyExA(SystemRoot(root), path.c_str(), 0, KEY_ALL_ACCESS, &opened);
  }
  // *key is written on success only, so a failure leaves the caller's handle as it was.
  if (error != ERROR_SUCCESS) return FromSystem(error, "der Schlüssel '" + path + "'");
  *key = reinterpret_cast<KeyHandle>(opened);
  return RegResult::Ok();
}

RegResult Win32RegistryBackend::QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                                           uint8_t* data, uint32_t* size) {
  DWORD system_type = REG_NONE;
  DWORD system_size = data != nullptr ? *size : 0;  // only a capacity when there is a buffer
  const LONG error = RegQueryValueExA(reinterpret_cast<HKEY>(key), name.c_str(), nullptr,
                                      &system_type, data, &system_size);
  // Type and size are handed over before the error is translated: with kMoreData the caller needs
  // the size reported here.
  if (type != nullptr) *type = system_type;
  *size = system_size;
  return FromSystem(error, "den Wert '" + name + "'");
}

void Win32RegistryBackend::CloseKey(KeyHandle key) {
  RegCloseKey(reinterpret_cast<HKEY>(key));
}

std::unique_ptr<RegistryBackend> CreateDefaultRegistryBackend() {
  return std::make_unique<Win32RegistryBackend>();
}

}  // namespace reg

#endif  // _WIN32
