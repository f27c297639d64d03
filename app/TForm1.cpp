/*
 * Connects the widgets built from the .ui file to the window controller. Showing the form,
 * clicking the button and closing the window go to controller_, which answers through the three
 * MainWindowView setters. SetUpMainWindowForm has to run first, since it creates the widgets that
 * the public pointers and the grid setup use.
 */
#include "app/TForm1.h"

#include <QCloseEvent>

#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/TBitBtn.h"
#include "platform/vcl/qt/TDBGrid.h"
#include "platform/vcl/qt/TLabel.h"

TForm1* Form1 = nullptr;

namespace {

// The result of Find is dereferenced at once, so `name` must be a control in Form1Definition.
void SetUpGrid(TDBGrid* grid, const char* name, TDataSource* source) {
  const GridColumnDefinition& column = Form1Definition().Find(name)->column;
  grid->SetOptions(column.options);
  grid->SetColumn(std::string(column.field_name), std::string(column.title), column.width);
  grid->SetDataSource(source);
}

}  // namespace

// controller_ is constructed before ui_ and the control pointers exist, so its constructor must
// not call back into the view.
TForm1::TForm1(QWidget* parent) : TForm(parent), controller_(*this) {
  SetUpMainWindowForm(ui_, this);
  Label1 = ui_.Label1;
  Label2 = ui_.Label2;
  Label3 = ui_.Label3;
  LabelUDB2Name = ui_.LabelUDB2Name;
  DBGrid1 = ui_.DBGrid1;
  DBGrid2 = ui_.DBGrid2;
  BitBtn1 = ui_.BitBtn1;

  SetUpGrid(DBGrid1, "DBGrid1", &DataSource1);
  SetUpGrid(DBGrid2, "DBGrid2", &DataSource2);

  OnShow = [this] { controller_.FormShow(); };
  ActiveControl = DBGrid1;
  connect(BitBtn1, &QAbstractButton::clicked, this, [this] { controller_.BitBtn1Click(); });
}

TForm1::~TForm1() = default;

void TForm1::SetTargetCaption(const std::string& text) {
  LabelUDB2Name->SetCaption(text);
}

void TForm1::SetTargetHint(const std::string& text) {
  LabelUDB2Name->SetHint(text);
}

void TForm1::SetImportEnabled(bool enabled) {
  BitBtn1->setEnabled(enabled);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing first settles what is pending in the grids, as a row change
  // would; a record that cannot be posted is lost only when the user says so.
  if (controller_.CloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}
