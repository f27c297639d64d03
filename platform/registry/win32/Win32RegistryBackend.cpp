/*
 * Reads values from the Windows registry and hands them out with text as UTF-8. A caller opens a
 * key with OpenKey, passes the handle to QueryValue as often as needed and gives it back through
 * CloseKey. QueryValue has FetchValue read and convert the whole value first, so the sizes it
 * reports and checks are those of the converted data. System error codes become a px::Status with
 * a German message in FromSystem.
 */
#include "platform/registry/win32/Win32RegistryBackend.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/RegistryText.h"

#include "platform/paradox/env/win32/WindowsErrorText.h"

namespace reg {
namespace {

px::Status FromSystem(LONG error, const std::string& what) {
  switch (error) {
    case ERROR_SUCCESS:
      return px::Status::Ok();
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return px::Status(px::StatusCode::kFileNotFound, what + " existiert nicht.");
    case ERROR_ACCESS_DENIED:
      return px::Status(px::StatusCode::kReadOnly, "Kein Zugriff auf " + what + ".");
    // FetchValue retries on this code itself, so it arrives here from QueryValue's own check of
    // the caller's buffer.
    case ERROR_MORE_DATA:
      return px::Status(px::StatusCode::kInvalidValue, "Der Puffer für " + what + " ist zu klein.");
    case ERROR_INVALID_HANDLE:
      return px::Status(px::StatusCode::kInvalidValue,
                        "Der Registrierungsschlüssel ist nicht geöffnet.");
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return px::Status(px::StatusCode::kInvalidValue, "Ungültiger Name für " + what + ".");
    default:
      return px::Status(px::StatusCode::kIoError,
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

// Copies unit by unit, which keeps surrogate pairs intact because wchar_t is 16 bits wide on
// Windows.
std::wstring Wide(const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's data as the back end hands it out: text in UTF-8 (with the
// NULs it was stored with), anything else as stored. The wide call is used
// because the narrow one would give text in the ANSI code page, which the
// rest of the program (file names included) does not speak.
px::Status FetchValue(HKEY key, const std::wstring& name, DWORD* type, std::string* data,
                      const std::string& what) {
  std::vector<BYTE> raw;
  // The first call asks only for the size, the second reads the data. Another program may write
  // the value in between, so a value that has grown starts the round again with a fresh size.
  while (true) {
    DWORD size = 0;
    LONG error = RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size);
    if (error != ERROR_SUCCESS) return FromSystem(error, what);
    raw.resize(size);
    error = RegQueryValueExW(key, name.c_str(), nullptr, type, raw.data(), &size);
    if (error == ERROR_MORE_DATA) continue;  // the value grew between the two calls
    if (error != ERROR_SUCCESS) return FromSystem(error, what);
    // The value may also have shrunk; size now holds the bytes really read.
    raw.resize(size);
    break;
  }
  if (IsText(*type)) {
    // Registry sizes are in bytes, two to a unit; an odd last byte is dropped, so 7 bytes give 3
    // units.
    std::u16string units(raw.size() / 2, u'\0');
    std::memcpy(units.data(), raw.data(), units.size() * 2);
    *data = Utf16ToUtf8(units);
  } else {
    data->assign(raw.begin(), raw.end());
  }
  return px::Status::Ok();
}

}  // namespace

px::Status Win32RegistryBackend::OpenKey(RootKey root, const std::string& path, bool create,
                                         KeyHandle* key) {
  const std::wstring wide_path = Wide(path);
  HKEY opened = nullptr;
  LONG error;
  // Creating also opens a key that already exists; the disposition, which would tell the two
  // apart, is not passed on.
  if (create) {
    DWORD disposition = 0;
    error = RegCreateKeyExW(SystemRoot(root), wide_path.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened,
                            &disposition);
  } else {
    error = RegOpenKeyExW(SystemRoot(root), wide_path.c_str(), 0, KEY_ALL_ACCESS, &opened);
  }
  if (error != ERROR_SUCCESS) return FromSystem(error, "den Schlüssel '" + path + "'");
  *key = reinterpret_cast<KeyHandle>(opened);
  return px::Status::Ok();
}

px::Status Win32RegistryBackend::QueryValue(KeyHandle key, const std::string& name, uint32_t* type,
                                            uint8_t* data, uint32_t* size) {
  const std::string what = "den Wert '" + name + "'";
  DWORD system_type = REG_NONE;
  std::string stored;
  px::Status fetched =
      FetchValue(reinterpret_cast<HKEY>(key), Wide(name), &system_type, &stored, what);
  if (!fetched.ok()) return fetched;
  if (type != nullptr) *type = system_type;
  // The capacity must be taken before *size is overwritten with the needed size. "Grün" with its
  // NUL takes 10 bytes in the registry but 6 here: a capacity of 4 fails, leaves data untouched
  // and sets *size to 6.
  const uint32_t capacity = data != nullptr ? *size : 0;
  *size = static_cast<uint32_t>(stored.size());
  // Without a buffer the call is a pure query for type and size.
  if (data == nullptr) return px::Status::Ok();
  if (capacity < stored.size()) return FromSystem(ERROR_MORE_DATA, what);
  std::memcpy(data, stored.data(), stored.size());
  return px::Status::Ok();
}

void Win32RegistryBackend::CloseKey(KeyHandle key) {
  RegCloseKey(reinterpret_cast<HKEY>(key));
}

std::unique_ptr<RegistryBackend> CreateDefaultRegistryBackend(px::Env& /*env*/) {
  return std::make_unique<Win32RegistryBackend>();
}

}  // namespace reg
