#include "platform/vcl/qt/TApplication.h"

#include <QApplication>
#include <QWidget>

#include "platform/db/Exceptions.h"
#include "platform/vcl/qt/QtMessageBoxService.h"

namespace {
TApplication application_instance;
}  // namespace

TApplication* Application = &application_instance;

TApplication::TApplication()
    : qt_service_(std::make_unique<QtMessageBoxService>()), service_(qt_service_.get()) {}

TApplication::~TApplication() = default;

int TApplication::Run(int show_command) {
  int result = 0;
  if (main_form_ != nullptr) {
    main_form_->ShowWithCommand(show_command);
    result = QApplication::exec();
  }
  // The windows and their components go while Qt is still there.
  main_form_ = nullptr;
  forms_.clear();
  return result;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  return service_->Show(text, caption, flags);
}

void TApplication::SetMessageBoxService(MessageBoxService* service) {
  service_ = service != nullptr ? service : qt_service_.get();
}

std::string TApplication::DisplayText(const std::string& message) {
  // Bytes of a UTF-8 sequence are all above 0x2E, as every non-ASCII ANSI
  // character is, so testing the last byte keeps the rule.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) {
    return message + ".";
  }
  return message;
}

void TApplication::HandleException(std::exception_ptr error) {
  // A drag or a pressed button must not stay captured behind the box.
  if (qApp != nullptr) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  }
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
