#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/messagebox/MessageBoxService.h"
#include "platform/vcl/qt/TForm.h"

// The application object: its title, its modal message box and its default
// exception display. One exists per program, reached through `Application`.
class TApplication {
 public:
  TApplication();
  ~TApplication();

  std::string Title;

  // Lets the platform finish its own start-up (the Qt application must exist).
  void Initialize() {}

  int MessageBox(const std::string& text, const std::string& caption, int flags);

  // Creates a window owned by the application and stores it in `*reference`;
  // the first one created is the main window.
  template <typename Form>
  void CreateForm(Form** reference) {
    auto* form = new Form();
    *reference = form;
    if (main_form_ == nullptr) main_form_ = form;
    forms_.emplace_back(form);
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main window as `show_command` asks and runs the message loop
  // until it closes; then frees the windows. Returns the loop's exit code.
  int Run(int show_command = SW_SHOWNORMAL);

  // Replaces the message box (tests script it); nullptr restores the Qt one.
  // The caller keeps ownership.
  void SetMessageBoxService(MessageBoxService* service);

  // The default exception display: a silent abort shows nothing; any other
  // exception shows its message in a box with the title as caption.
  void HandleException(std::exception_ptr error);

  // Runs one handler of ours. Nothing may unwind through a Qt frame (Qt is
  // built without exception support), so every event handler runs in here.
  template <typename Body>
  void Guard(Body&& body) noexcept {
    try {
      std::forward<Body>(body)();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }

  // The text the display shows for a message: a full stop is appended when
  // the last character's code lies above that of the full stop.
  static std::string DisplayText(const std::string& message);

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  std::unique_ptr<MessageBoxService> qt_service_;
  MessageBoxService* service_;
};

extern TApplication* Application;
