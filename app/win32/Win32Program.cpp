/*
 * Shows message boxes and turns an otherwise unhandled exception into one.
 */
#include "app/win32/Win32Program.h"

#include "platform/db/Exceptions.h"
#include "platform/vcl/win32/Win32MessageBoxService.h"
#include "platform/vcl/win32/Win32Headers.h"

int ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
  static win32ui::Win32MessageBoxService service;
  return service.Show(text, caption, flags);
}

// Rethrows the exception to sort it by type, so `error` must not be null. EAbort ends silently,
// without a box.
void ShowDefaultException(std::exception_ptr error) {
  // A drag or a pressed button must not stay captured behind the box.
  ReleaseCapture();
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unbekannter Fehler";
  }
  // Adds a full stop when the last byte is above '.' (0x2E): "Fehler" becomes "Fehler.", while a
  // final "." or "!" stays as it is. The cast makes bytes from 0x80 up count as large, not
  // negative.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) message += ".";
  ShowMessageBox(message, kApplicationTitle, 0x10);
}
