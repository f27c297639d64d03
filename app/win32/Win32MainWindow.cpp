/*
 * Ties the Win32 form to the window controller: form events call controller_, and the controller's
 * view calls end in controls_. Controls are looked up by name, so the names here must match
 * Form1Definition.
 */
#include "app/win32/Win32MainWindow.h"

#include "platform/vcl/Form1Definition.h"

// Member order matters: controls_ is built on form_, and both exist before controller_ receives
// the view.
Win32MainWindow::Win32MainWindow()
    : form_(Form1Definition()), controls_(form_, Form1Definition()), controller_(*this) {
  controls_.Grid("DBGrid1").Controller().SetDataSource(&controller_.DataSource1);
  controls_.Grid("DBGrid2").Controller().SetDataSource(&controller_.DataSource2);
  form_.ActiveControl = &controls_.Grid("DBGrid1");
  form_.OnShow = [this] { controller_.FormShow(); };
  form_.OnCloseQuery = [this] { return controller_.CloseQuery(); };
  controls_.Button("BitBtn1").OnClick = [this] { controller_.BitBtn1Click(); };
}

Win32MainWindow::~Win32MainWindow() = default;

void Win32MainWindow::SetTargetCaption(const std::string& text) {
  controls_.Label("LabelUDB2Name").SetCaption(text);
}

void Win32MainWindow::SetTargetHint(const std::string& text) {
  controls_.Label("LabelUDB2Name").SetHint(text);
}

void Win32MainWindow::SetImportEnabled(bool enabled) {
  controls_.Button("BitBtn1").SetEnabled(enabled);
}
