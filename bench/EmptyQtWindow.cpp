// The start-up baseline: an empty Qt Widgets window, built with the same
// compiler and flags as the program and timed the same way.

#include <QApplication>
#include <QWidget>

#include "bench/FirstPaint.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QWidget window;
  window.resize(640, 480);
  bench::ReportFirstPaintAndQuit(&window);
  window.show();
  return QApplication::exec();
}
