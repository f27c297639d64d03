#pragma once

#include "app/MainWindowForm.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/MainWindowView.h"
#include "platform/vcl/qt/TForm.h"
#include "workflow/MainWindowController.h"

class TDBGrid;
class TLabel;
class TBitBtn;

// The main window in Qt: two label-type tables in two grids, the import
// button between them and the target path below. The controls come from
// MainWindow.ui, the rules from MainWindowController; this class only shows.
class TForm1 : public TForm, private MainWindowView {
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

 private:
  MainWindowController controller_;

 public:
  TTable& Table1 = controller_.Table1;
  TDataSource& DataSource1 = controller_.DataSource1;
  TTable& Table2 = controller_.Table2;
  TDataSource& DataSource2 = controller_.DataSource2;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // MainWindowView.
  void SetTargetCaption(const std::string& text) override;
  void SetTargetHint(const std::string& text) override;
  void SetImportEnabled(bool enabled) override;

  Ui::TForm1 ui_;
};

extern TForm1* Form1;
