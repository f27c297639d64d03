#include "platform/paradox/env/SystemErrorText.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace px {

std::string SystemErrorText(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return "Zugriff verweigert";
    case EROFS:
      return "Schreibgeschütztes Dateisystem";
    case ENOSPC:
      return "Kein Speicherplatz mehr auf dem Datenträger";
#ifdef EDQUOT
    case EDQUOT:
      return "Speicherkontingent überschritten";
#endif
    case ENOENT:
      return "Datei oder Verzeichnis nicht gefunden";
    case ENOTDIR:
      return "Ein Teil des Pfades ist kein Verzeichnis";
    case EISDIR:
      return "Ist ein Verzeichnis";
    case EEXIST:
      return "Datei existiert bereits";
    case ENOTEMPTY:
      return "Verzeichnis ist nicht leer";
    case EBUSY:
    case ETXTBSY:
      return "Datei wird gerade benutzt";
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return "Datei ist vorübergehend gesperrt";
    case ENOLCK:
      return "Keine Sperren mehr verfügbar";
    case EDEADLK:
      return "Sperre würde zu einer Verklemmung führen";
    case EMFILE:
      return "Zu viele geöffnete Dateien";
    case ENFILE:
      return "Zu viele geöffnete Dateien im System";
    case ENAMETOOLONG:
      return "Dateiname zu lang";
    case ELOOP:
      return "Zu viele Ebenen symbolischer Verknüpfungen";
    case EIO:
      return "Ein-/Ausgabefehler";
    case EFBIG:
      return "Datei zu groß";
    case ENOMEM:
      return "Nicht genügend Arbeitsspeicher";
    case EXDEV:
      return "Verschieben zwischen Datenträgern nicht möglich";
    case ENXIO:
    case ENODEV:
      return "Gerät nicht vorhanden";
    case EBADF:
      return "Ungültige Dateikennung";
    case EINVAL:
      return "Ungültiges Argument";
    case EINTR:
      return "Unterbrochener Systemaufruf";
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return "Vom Dateisystem nicht unterstützt";
#ifdef ESTALE
    case ESTALE:
      return "Veraltete Dateikennung eines Netzlaufwerks";
#endif
    case ETIMEDOUT:
      return "Zeitüberschreitung";
    default:
      return "Systemfehler " + std::to_string(error_number);
  }
}

#ifdef _WIN32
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
#endif

}  // namespace px
