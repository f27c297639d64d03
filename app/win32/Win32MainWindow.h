#pragma once

#include <memory>

#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/MainWindowView.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32FormControls.h"
#include "workflow/FormComponents.h"

// The main window on Windows: the form of Form1Definition on the Win32 back
// end, with the two label-type tables and the workflow's handlers.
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
  TTable Table1{"Table1"};
  TDataSource DataSource1;
  TTable Table2{"Table2"};
  TDataSource DataSource2;
  std::unique_ptr<FormComponents> components_;
};
