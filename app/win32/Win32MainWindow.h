#pragma once

#include "platform/vcl/MainWindowView.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32FormControls.h"
#include "workflow/MainWindowController.h"

// The main window on Windows: the form of Form1Definition on the Win32 back
// end. It shows and forwards; the main window's rules are the controller's.
class Win32MainWindow : public MainWindowView {
 public:
  Win32MainWindow();
  ~Win32MainWindow() override;

  win32ui::Win32Form& Form() { return form_; }

  // MainWindowView.
  void SetTargetCaption(const std::string& text) override;
  void SetTargetHint(const std::string& text) override;
  void SetImportEnabled(bool enabled) override;

 private:
  win32ui::Win32Form form_;
  win32ui::Win32FormControls controls_;
  MainWindowController controller_;
};
