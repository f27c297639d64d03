/*
 * Turns an error number into German text in three steps: the shared table, then the words of the
 * system's own folder, then the bare number. The caller therefore gets a non-empty text for any
 * number. The shared table is asked first, so its wording wins over the system's own for a number
 * both know.
 */
#include "platform/paradox/env/SystemErrorText.h"

#include <cerrno>

#include "platform/paradox/env/OwnSystemErrorText.h"

namespace px {
namespace {

struct ErrorWords {
  int error_number;
  const char* text;
};

// The numbers every system's C library has. Some are one number on one
// system and two on another (EAGAIN and EWOULDBLOCK); the first entry wins.
constexpr ErrorWords kCommonTexts[] = {
    {EACCES, "Zugriff verweigert"},
    {EPERM, "Zugriff verweigert"},
    {EROFS, "Schreibgeschütztes Dateisystem"},
    {ENOSPC, "Kein Speicherplatz mehr auf dem Datenträger"},
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EEXIST, "Datei existiert bereits"},
    {ENOTEMPTY, "Verzeichnis ist nicht leer"},
    {EBUSY, "Datei wird gerade benutzt"},
    {ETXTBSY, "Datei wird gerade benutzt"},
    {EAGAIN, "Datei ist vorübergehend gesperrt"},
    {EWOULDBLOCK, "Datei ist vorübergehend gesperrt"},
    {ENOLCK, "Keine Sperren mehr verfügbar"},
    {EDEADLK, "Sperre würde zu einer Verklemmung führen"},
    {EMFILE, "Zu viele geöffnete Dateien"},
    {ENFILE, "Zu viele geöffnete Dateien im System"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen"},
    {EIO, "Ein-/Ausgabefehler"},
    {EFBIG, "Datei zu groß"},
    {ENOMEM, "Nicht genügend Arbeitsspeicher"},
    {EXDEV, "Verschieben zwischen Datenträgern nicht möglich"},
    {ENXIO, "Gerät nicht vorhanden"},
    {ENODEV, "Gerät nicht vorhanden"},
    {EBADF, "Ungültige Dateikennung"},
    {EINVAL, "Ungültiges Argument"},
    {EINTR, "Unterbrochener Systemaufruf"},
    {ENOSYS, "Vom Dateisystem nicht unterstützt"},
    {EOPNOTSUPP, "Vom Dateisystem nicht unterstützt"},
    {ENOTSUP, "Vom Dateisystem nicht unterstützt"},
    {ETIMEDOUT, "Zeitüberschreitung"},
};

}  // namespace

std::string SystemErrorText(int error_number) {
  // A plain scan allows two entries with the same number, as EAGAIN and EWOULDBLOCK have on Linux;
  // as case labels of one switch they would not compile.
  for (const ErrorWords& words : kCommonTexts) {
    if (words.error_number == error_number) return words.text;
  }
  // Null means the number is unknown there too, so control falls through to the numbered text.
  if (const char* own = OwnSystemErrorText(error_number)) return own;
  // For example, 9999 gives "Systemfehler 9999" when neither source knows it.
  return "Systemfehler " + std::to_string(error_number);
}

}  // namespace px
