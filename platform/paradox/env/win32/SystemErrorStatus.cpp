/*
 * Turns a failed Win32 file call into a Status with a German message. Related Windows errors share
 * one code, so callers can act on the code without knowing the system; whatever has no case
 * becomes kIoError with the system's own text. A name that is not valid UTF-8 has its own
 * function, because it fails in the conversion, before a file call could set an error.
 */
#include "platform/paradox/env/win32/SystemErrorStatus.h"

#include <windows.h>

#include "platform/paradox/env/win32/WindowsErrorText.h"

namespace px::win32 {

// The same codes and texts as the POSIX Env gives for the same failures.
Status SystemErrorStatus(unsigned long error, const std::string& path, const std::string& action) {
  const std::string detail = WindowsErrorText(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return Status(StatusCode::kFileNotFound, "Die Datei '" + path + "' wurde nicht gefunden.");
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return Status(StatusCode::kReadOnly,
                    "Die Datei '" + path + "' darf nicht geschrieben werden (" + detail + ").");
    // Another handle's sharing mode or byte-range lock is in the way, so unlike kReadOnly this can
    // pass once the other program lets go.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Status(StatusCode::kLocked,
                    "Die Datei '" + path + "' wird von einem anderen Programm benutzt (" +
                        detail + ").");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name
      return Status(StatusCode::kDiskFull, "Für die Datei '" + path +
                                               "' ist kein Speicherplatz mehr frei (" + detail +
                                               ").");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Status(StatusCode::kIoError, "Die Datei '" + path + "' gibt es bereits.");
    // Only this text uses `action`: "gelesen" gives "konnte nicht gelesen werden".
    default:
      return Status(StatusCode::kIoError, "Die Datei '" + path + "' konnte nicht " + action +
                                              " werden (" + detail + ").");
  }
}

Status InvalidNameStatus(const std::string& path) {
  return Status(StatusCode::kFileNotFound,
                "Der Dateiname '" + path + "' enthält ungültige Zeichen.");
}

}  // namespace px::win32
