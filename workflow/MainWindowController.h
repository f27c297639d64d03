#pragma once

#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/MainWindowView.h"
#include "workflow/FormComponents.h"

// The main window's rules, free of any toolkit: its tables and data
// sources, the handlers bound to their events, and what closing settles.
// Each back end's main window owns one, shows its grids over DataSource1
// and DataSource2, and forwards its show, click and close events here; the
// controller answers through the view.
class MainWindowController {
 public:
  explicit MainWindowController(MainWindowView& view);
  ~MainWindowController();
  MainWindowController(const MainWindowController&) = delete;
  MainWindowController& operator=(const MainWindowController&) = delete;

  // The window's non-visual components, in the order the form creates them.
  TTable Table1{"Table1"};
  TDataSource DataSource1;
  TTable Table2{"Table2"};
  TDataSource DataSource2;

  // OnShow: opens the tables; its boxes come before the window is shown.
  // Runs inside Application->Guard like every event below.
  void FormShow();
  // OnClick of BitBtn1: the import.
  void BitBtn1Click();
  // Asked before the window closes: settles what is pending in the tables
  // as a row change would. True: the window may close.
  bool CloseQuery();

 private:
  FormComponents components_;
};
