#include <QApplication>

#include "app/MainWindowForm.h"
#include "app/TForm1.h"
#include "platform/vcl/FormFont.h"
#include "platform/vcl/QtPasswordPrompt.h"
#include "platform/vcl/TApplication.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  // A desktop theme would replace the button-face look of the form.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(MainIcon());
  InstallFormFontSubstitution();
  InstallQtPasswordPrompt();

  Application->Initialize();
  Application->Title = "Etikettenformat-Import Pelora 6.5";
  QApplication::setApplicationDisplayName(QString::fromUtf8(Application->Title.c_str()));
  Application->CreateForm(&Form1);
  // Linux has no show command for a starting process; the window starts normal.
  return Application->Run(SW_SHOWNORMAL);
}
