#include "platform/paradox/env/win32/WindowsErrorText.h"

#include <windows.h>

namespace px {

// Not every SDK's headers name it.
constexpr unsigned long kDiskQuotaExceeded = 1295;

std::string WindowsErrorText(unsigned long error_code) {
  switch (error_code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return "Zugriff verweigert";
    case ERROR_WRITE_PROTECT:
      return "Datenträger ist schreibgeschützt";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "Kein Speicherplatz mehr auf dem Datenträger";
    case kDiskQuotaExceeded:
      return "Speicherkontingent überschritten";
    case ERROR_FILE_NOT_FOUND:
      return "Datei nicht gefunden";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      return "Pfad nicht gefunden";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "Datei existiert bereits";
    case ERROR_DIR_NOT_EMPTY:
      return "Verzeichnis ist nicht leer";
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return "Datei wird gerade benutzt";
    case ERROR_LOCK_VIOLATION:
      return "Datei ist von einem anderen Programm gesperrt";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Zu viele geöffnete Dateien";
    case ERROR_FILENAME_EXCED_RANGE:
      return "Dateiname zu lang";
    case ERROR_INVALID_NAME:
      return "Ungültiger Dateiname";
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
      return "Ein-/Ausgabefehler";
    case ERROR_NOT_READY:
      return "Gerät nicht bereit";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Nicht genügend Arbeitsspeicher";
    case ERROR_INVALID_HANDLE:
      return "Ungültige Dateikennung";
    case ERROR_INVALID_PARAMETER:
      return "Ungültiges Argument";
    default:
      return "Systemfehler " + std::to_string(error_code);
  }
}

}  // namespace px
