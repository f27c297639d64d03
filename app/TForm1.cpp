#include "app/TForm1.h"

#include <QCloseEvent>

#include "labeltables/LabelTables.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/TBitBtn.h"
#include "platform/vcl/qt/TDBGrid.h"
#include "platform/vcl/qt/TLabel.h"
#include "workflow/Handlers.h"

TForm1* Form1 = nullptr;

namespace {

void SetUpGrid(TDBGrid* grid, TDataSource* source, TDBGridOptions options) {
  grid->SetOptions(options);
  grid->SetColumn("Name", "Name", 439);
  grid->SetDataSource(source);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent) {
  SetUpMainWindowForm(ui_, this);
  Label1 = ui_.Label1;
  Label2 = ui_.Label2;
  Label3 = ui_.Label3;
  LabelUDB2Name = ui_.LabelUDB2Name;
  DBGrid1 = ui_.DBGrid1;
  DBGrid2 = ui_.DBGrid2;
  BitBtn1 = ui_.BitBtn1;

  SetUpSourceTable(Table1);
  SetUpTargetTable(Table2);
  DataSource1.SetDataSet(&Table1);
  DataSource2.SetDataSet(&Table2);

  const TDBGridOptions common = dgEditing | dgTitles | dgIndicator | dgColLines | dgRowLines |
                                dgTabs | dgConfirmDelete | dgCancelOnExit;
  SetUpGrid(DBGrid1, &DataSource1, common | dgAlwaysShowSelection);
  SetUpGrid(DBGrid2, &DataSource2, common);

  components_ = std::make_unique<FormComponents>(FormComponents{
      Table1, Table2,
      [this](const std::string& text) { LabelUDB2Name->SetCaption(text); },
      [this](const std::string& text) { LabelUDB2Name->SetHint(text); },
      [this](bool enabled) { BitBtn1->setEnabled(enabled); },
      [](const std::string& text, const std::string& caption, int flags) {
        return Application->MessageBox(text, caption, flags);
      },
      [](std::exception_ptr error) { Application->HandleException(error); }});

  OnShow = [this] { FormShow(); };
  ActiveControl = DBGrid1;
  Table1.BeforeEdit = [this](TDataSet* data_set) { Table1BeforeEdit(data_set); };
  Table2.AfterEdit = [this](TDataSet* data_set) { Table2AfterEdit(data_set); };
  connect(BitBtn1, &QAbstractButton::clicked, this,
          [this] { Application->Guard([this] { BitBtn1Click(); }); });
}

TForm1::~TForm1() {
  // The grids go first, so that closing the tables tells nobody.
  DataSource1.SetDataSet(nullptr);
  DataSource2.SetDataSet(nullptr);
}

void TForm1::Table1BeforeEdit(TDataSet* data_set) { ::Table1BeforeEdit(*components_, data_set); }

void TForm1::Table2AfterEdit(TDataSet* data_set) { ::Table2AfterEdit(*components_, data_set); }

void TForm1::BitBtn1Click() { ::BitBtn1Click(*components_); }

void TForm1::FormShow() { ::FormShow(*components_); }

void TForm1::closeEvent(QCloseEvent* event) {
  bool settled = false;
  Application->Guard([&] { settled = FormCloseQuery(*components_); });
  if (settled) {
    event->accept();
  } else {
    event->ignore();
  }
}
