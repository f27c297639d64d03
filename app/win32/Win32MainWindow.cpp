#include "app/win32/Win32MainWindow.h"

#include "labeltables/LabelTables.h"
#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/TApplication.h"
#include "workflow/Handlers.h"

Win32MainWindow::Win32MainWindow()
    : form_(Form1Definition()), controls_(form_, Form1Definition()) {
  form_.ActiveControl = &controls_.Grid("DBGrid1");

  SetUpSourceTable(Table1);
  SetUpTargetTable(Table2);
  DataSource1.SetDataSet(&Table1);
  DataSource2.SetDataSet(&Table2);

  components_ = std::make_unique<FormComponents>(FormComponents{
      Table1, Table2, [this](const std::string& text) { SetTargetCaption(text); },
      [this](const std::string& text) { SetTargetHint(text); },
      [this](bool enabled) { SetImportEnabled(enabled); },
      [](const std::string& text, const std::string& caption, int flags) {
#pragma push_macro("MessageBox")
#undef MessageBox
        return Application->MessageBox(text, caption, flags);
#pragma pop_macro("MessageBox")
      },
      [](std::exception_ptr error) { Application->HandleException(error); }});
  form_.OnShow = [this] { FormShow(*components_); };
  form_.OnCloseQuery = [this] { return FormCloseQuery(*components_); };
  controls_.Button("BitBtn1").OnClick = [this] { BitBtn1Click(*components_); };
  Table1.BeforeEdit = [this](TDataSet* data_set) { Table1BeforeEdit(*components_, data_set); };
  Table2.AfterEdit = [this](TDataSet* data_set) { Table2AfterEdit(*components_, data_set); };
}

Win32MainWindow::~Win32MainWindow() {
  // The grids go first, so that closing the tables tells nobody.
  DataSource1.SetDataSet(nullptr);
  DataSource2.SetDataSet(nullptr);
}

void Win32MainWindow::SetTargetCaption(const std::string& text) {
  controls_.Label("LabelUDB2Name").SetCaption(text);
}

void Win32MainWindow::SetTargetHint(const std::string& text) {
  controls_.Label("LabelUDB2Name").SetHint(text);
}

void Win32MainWindow::SetImportEnabled(bool enabled) {
  controls_.Button("BitBtn1").SetEnabled(enabled);
}
