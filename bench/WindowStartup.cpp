// The program's start-up up to its first painted window, for startup_bench:
// the window is built exactly as app/main.cpp builds it (tables opened in
// FormShow included), and the first paint is reported instead of waiting
// for the user. The caller provides the tables (working directory and
// WINEPREFIX), as the program expects them.

#include <QApplication>

#include "app/ProgramStart.h"
#include "app/TForm1.h"
#include "bench/FirstPaint.h"
#include "platform/vcl/qt/QtApplication.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  PrepareQtApplication();
  InitializeApplication();
  CreateForm(&Form1);
  bench::ReportFirstPaintAndQuit(Form1);
  return RunApplication(ShowCommand::kNormal);
}
