#pragma once

#include <memory>

#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32GlyphButton.h"
#include "platform/vcl/win32/Win32Grid.h"
#include "platform/vcl/win32/Win32Label.h"
#include "workflow/FormComponents.h"

// The main window on Windows: two label-type tables in two grids, the import
// button between them and the target path below.
class Win32MainWindow : public win32ui::Win32Form {
 public:
  explicit Win32MainWindow(const std::string& title);
  ~Win32MainWindow() override;

  win32ui::Win32Label Label1;
  win32ui::Win32Label Label2;
  win32ui::Win32Label Label3;
  win32ui::Win32Label LabelUDB2Name;
  win32ui::Win32Grid DBGrid1;
  win32ui::Win32Grid DBGrid2;
  win32ui::Win32GlyphButton BitBtn1;
  TTable Table1{"Table1"};
  TDataSource DataSource1;
  TTable Table2{"Table2"};
  TDataSource DataSource2;

 private:
  std::unique_ptr<FormComponents> components_;
};
