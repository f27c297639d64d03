#include "app/win32/Win32MainWindow.h"

#include "app/win32/Win32Program.h"
#include "labeltables/LabelTables.h"
#include "workflow/Handlers.h"

Win32MainWindow::Win32MainWindow(const std::string& title)
    : Win32Form(title, SIZE{491, 404}),
      Label1(*this, POINT{16, 72}, 0, "Benutzerdefinierte Etikettentypen von Pelora 6.0:", false),
      Label2(*this, POINT{16, 248}, 0, "Benutzerdefinierte Etikettentypen von Pelora 6.5:", false),
      Label3(*this, POINT{8, 8}, 445,
             "Mit diesem Tool können Sie benutzerdefinierte Etikettenformate, die Sie in "
             "Pelora 6.0 angelegt haben, nach Pelora 6.5 importieren. Wählen Sie in der oberen "
             "Tabelle einen zu importierenden Etikettentyp aus und kopieren Sie ihn mit dem "
             "Knopf darunter.",
             true),
      LabelUDB2Name(*this, POINT{8, 385}, 0, "Noch keine Ziel-DB geöffnet", false),
      DBGrid1(*this, RECT{8, 88, 8 + 473, 88 + 120}, "Name", 439),
      DBGrid2(*this, RECT{8, 264, 8 + 473, 264 + 120}, "Name", 439),
      BitBtn1(*this, RECT{201, 216, 201 + 89, 216 + 25}, "Importieren", L"BITBTN1GLYPH") {
  BitBtn1.SetEnabled(false);
  SetTabOrder({&DBGrid1, &DBGrid2, &BitBtn1});
  ActiveControl = &DBGrid1;

  SetUpSourceTable(Table1);
  SetUpTargetTable(Table2);
  DataSource1.SetDataSet(&Table1);
  DataSource2.SetDataSet(&Table2);

  components_ = std::make_unique<FormComponents>(FormComponents{
      Table1, Table2, [this](const std::string& text) { LabelUDB2Name.SetCaption(text); },
      [this](const std::string& text) { LabelUDB2Name.SetHint(text); },
      [this](bool enabled) { BitBtn1.SetEnabled(enabled); }, &ShowMessageBox,
      &ShowDefaultException});
  OnShow = [this] { FormShow(*components_); };
  OnCloseQuery = [this] { return FormCloseQuery(*components_); };
  BitBtn1.OnClick = [this] { BitBtn1Click(*components_); };
  Table1.BeforeEdit = [this](TDataSet* data_set) { Table1BeforeEdit(*components_, data_set); };
  Table2.AfterEdit = [this](TDataSet* data_set) { Table2AfterEdit(*components_, data_set); };
}

Win32MainWindow::~Win32MainWindow() {
  DataSource1.SetDataSet(nullptr);
  DataSource2.SetDataSet(nullptr);
}
