#include "app/ProgramStart.h"

#include <QApplication>

#include "app/MainWindowForm.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/FormFont.h"
#include "platform/vcl/qt/QtApplication.h"
#include "platform/vcl/qt/QtPasswordPrompt.h"

void PrepareQtApplication() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(MainIcon());
  InstallQtApplication();
  InstallFormFontSubstitution();
  InstallQtPasswordPrompt();
}

void InitializeApplication() {
  Application->Initialize();
  // Only the title: a Qt application display name would be appended to the
  // caption of every window, message boxes included ("Sicher? — …").
  Application->Title = "Etikettenformat-Import Pelora 6.5";
}
