// A second start-up baseline: the empty window of empty_qt_window with one
// line of text on it. The difference between the two is what the first text
// costs any Qt program (the font configuration read, the font loaded and
// shaped), which the empty window never pays.

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "bench/FirstPaint.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QWidget window;
  window.resize(640, 480);
  QLabel label(QStringLiteral("Etikettentypen"), &window);
  label.move(8, 8);
  bench::ReportFirstPaintAndQuit(&window);
  window.show();
  return QApplication::exec();
}
