/*
 * Wires the tables, data sources and view together and runs the free handler functions on them.
 * Table events and window events both reach those handlers with the same components_, through
 * which they answer to the view. Window events pass through Application->Guard, where an exception
 * leaving a handler ends up.
 */
#include "workflow/MainWindowController.h"

#include "labeltables/LabelTables.h"
#include "platform/vcl/TApplication.h"
#include "workflow/Handlers.h"

// The lambdas keep a reference to the view, so it must outlive the controller.
MainWindowController::MainWindowController(MainWindowView& view)
    : components_{Table1,
                  Table2,
                  [&view](const std::string& text) { view.SetTargetCaption(text); },
                  [&view](const std::string& text) { view.SetTargetHint(text); },
                  [&view](bool enabled) { view.SetImportEnabled(enabled); },
                  [](const std::string& text, const std::string& caption, int flags) {
                    return Application->MessageBox(text, caption, flags);
                  },
                  [](std::exception_ptr error) { Application->HandleException(error); }} {
  SetUpSourceTable(Table1);
  SetUpTargetTable(Table2);
  DataSource1.SetDataSet(&Table1);
  DataSource2.SetDataSet(&Table2);
  // The data set runs its events inside the key or click that caused them,
  // which is guarded already.
  Table1.BeforeEdit = [this](TDataSet* data_set) { Table1BeforeEdit(components_, data_set); };
  Table2.AfterEdit = [this](TDataSet* data_set) { Table2AfterEdit(components_, data_set); };
}

MainWindowController::~MainWindowController() {
  // The grids go first, so that closing the tables tells nobody.
  DataSource1.SetDataSet(nullptr);
  DataSource2.SetDataSet(nullptr);
}

void MainWindowController::FormShow() {
  // The leading :: picks the free function; without it the member of the same name would be found.
  Application->Guard([this] { ::FormShow(components_); });
}

void MainWindowController::BitBtn1Click() {
  Application->Guard([this] { ::BitBtn1Click(components_); });
}

bool MainWindowController::CloseQuery() {
  // Stays false if the handler leaves by an exception, so the window then remains open.
  bool settled = false;
  Application->Guard([this, &settled] { settled = FormCloseQuery(components_); });
  return settled;
}
