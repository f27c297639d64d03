#include <QApplication>

#include "app/ProgramStart.h"
#include "app/TForm1.h"
#include "platform/vcl/qt/QtApplication.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  PrepareQtApplication();
  InitializeApplication();
  CreateForm(&Form1);
  // Linux has no show command for a starting process; the window starts normal.
  return RunApplication(ShowCommand::kNormal);
}
