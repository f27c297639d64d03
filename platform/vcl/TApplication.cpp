/*
 * Turns an exception that escapes a handler into a single modal box. Guard passes the caught
 * exception to HandleException, which runs the hook, extracts a message, lets DisplayText finish
 * it and shows it through MessageBox, using whichever service is current.
 */
#include "platform/vcl/TApplication.h"

#include "platform/db/Exceptions.h"

namespace {
TApplication application_instance;
}  // namespace

TApplication* Application = &application_instance;

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  if (service_ == nullptr) return IDCANCEL;
  return service_->Show(text, caption, flags);
}

void TApplication::SetDefaultMessageBoxService(MessageBoxService* service) {
  // The current service follows the default only while no override is in place. Both start null,
  // so the first default installed also becomes current.
  if (service_ == default_service_) service_ = service;
  default_service_ = service;
}

void TApplication::SetMessageBoxService(MessageBoxService* service) {
  service_ = service != nullptr ? service : default_service_;
}

std::string TApplication::DisplayText(const std::string& message) {
  // Bytes of a UTF-8 sequence are all above 0x2E, as every non-ASCII ANSI
  // character is, so testing the last byte keeps the rule.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) {
    // "Disk full" ends in 0x6C and becomes "Disk full."; "Done." ends in 0x2E itself and stays.
    return message + ".";
  }
  return message;
}

void TApplication::HandleException(std::exception_ptr error) {
  if (BeforeExceptionDisplay) BeforeExceptionDisplay();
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
  MessageBox(DisplayText(message), Title, MB_OK | MB_ICONERROR);
}
