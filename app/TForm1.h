#pragma once

#include <memory>

#include "app/MainWindowForm.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/qt/TForm.h"
#include "workflow/FormComponents.h"

class TDBGrid;
class TLabel;
class TBitBtn;

// The main window: two label-type tables in two grids, the import button
// between them and the target path below. The form's controls come from
// MainWindow.ui; the handlers' bodies live in workflow/.
class TForm1 : public TForm {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Components, in the order the form creates them.
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* LabelUDB2Name;
  TDBGrid* DBGrid1;
  TDBGrid* DBGrid2;
  TBitBtn* BitBtn1;
  TTable Table1{"Table1"};
  TDataSource DataSource1;
  TTable Table2{"Table2"};
  TDataSource DataSource2;

  // The handlers, bound to their events.
  void Table1BeforeEdit(TDataSet* data_set);
  void Table2AfterEdit(TDataSet* data_set);
  void BitBtn1Click();
  void FormShow();

 protected:
  // Closing first settles what is pending in the grids, as a row change
  // would; a record that cannot be posted is lost only when the user says so
  // (FormCloseQuery).
  void closeEvent(QCloseEvent* event) override;

 private:
  Ui::TForm1 ui_;
  std::unique_ptr<FormComponents> components_;
};

extern TForm1* Form1;
