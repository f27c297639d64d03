#include "app/ProgramStart.h"

#include <QApplication>

#include "app/MainWindowForm.h"
#include "platform/vcl/FormFont.h"
#include "platform/vcl/QtPasswordPrompt.h"
#include "platform/vcl/TApplication.h"

void PrepareQtApplication() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(MainIcon());
  InstallFormFontSubstitution();
  InstallQtPasswordPrompt();
}

void InitializeApplication() {
  Application->Initialize();
  Application->Title = "Etikettenformat-Import Pelora 6.5";
  QApplication::setApplicationDisplayName(QString::fromUtf8(Application->Title.c_str()));
}
