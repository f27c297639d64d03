// Peak memory of the window on a target table of any size: the window is
// built as app/main.cpp builds it, shown (offscreen), and the lower grid is
// paged through from the first record to the last with Page Down, every
// page painted, as a user holding the key would. Prints the rows passed and
// the peak resident memory (VmHWM). The caller provides the tables
// (working directory and WINEPREFIX), as the program expects them.
//
// Every message box ends the run with an error: on a prepared table none
// may appear, and a modal box would wait for ever.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "app/ProgramStart.h"
#include "app/TForm1.h"
#include "bench/FirstPaint.h"
#include "platform/vcl/qt/QtApplication.h"
#include "platform/vcl/qt/TDBGrid.h"

namespace {

class FailingMessageBox : public MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, int) override {
    std::fprintf(stderr, "window_scroll_bench: Meldung „%s“: %s\n", caption.c_str(), text.c_str());
    std::exit(1);
  }
};

// Pages through the lower grid; prints the figures and returns 0, or 1.
int PageThroughTarget() {
  TTable& table = Form1->Table2;
  if (!table.Active()) {
    std::fprintf(stderr, "window_scroll_bench: Zieltabelle nicht geöffnet\n");
    return 1;
  }
  TDBGrid* grid = Form1->DBGrid2;
  grid->setFocus();
  QApplication::processEvents();
  const int64_t records = table.RecordCount();
  const long open_kib = bench::PeakResidentKib();  // what the open alone costs
  int64_t pages = 0;
  int64_t last_row = -1;
  // Page Down until the current row stops moving: the last record.
  while (table.CurrentDisplayRow() != last_row) {
    last_row = table.CurrentDisplayRow();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    grid->viewport()->repaint();
    QApplication::processEvents();
    ++pages;
  }
  if (last_row != records - 1) {
    std::fprintf(stderr, "window_scroll_bench: stehen geblieben bei Zeile %lld von %lld\n",
                 static_cast<long long>(last_row), static_cast<long long>(records));
    return 1;
  }
  std::printf("records: %lld\npages: %lld\nopen_rss_kib: %ld\npeak_rss_kib: %ld\n",
              static_cast<long long>(records), static_cast<long long>(pages), open_kib,
              bench::PeakResidentKib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  PrepareQtApplication();
  FailingMessageBox message_box;
  Application->SetMessageBoxService(&message_box);
  InitializeApplication();
  CreateForm(&Form1);
  int result = 1;
  // Runs once the window is shown and the message loop is running; Run then
  // frees the window while Qt is still there, as in the program.
  QTimer::singleShot(0, [&result] {
    result = PageThroughTarget();
    QApplication::quit();
  });
  RunApplication(ShowCommand::kNormal);
  Application->SetMessageBoxService(nullptr);
  return result;
}
