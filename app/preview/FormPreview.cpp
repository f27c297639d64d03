// Shows the main window's form without tables, for looking at it and for the
// screenshots in docs/screenshots/. Not part of the program.
//
//   form_preview [--enabled] [--maximized] [--target NAME] [--screenshot FILE]
//
// --enabled enables the import button, --target puts NAME into the target-name
// label (and its hint), --screenshot saves what the display shows of the
// window's client area to FILE and quits.
#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "app/MainWindowForm.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setWindowIcon(MainIcon());

  QWidget form;
  Ui::TForm1 ui;
  SetUpMainWindowForm(ui, &form);

  QString screenshot;
  bool maximized = false;
  const QStringList arguments = QApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == "--enabled") {
      ui.BitBtn1->setEnabled(true);
    } else if (argument == "--maximized") {
      maximized = true;
    } else if (argument == "--target" && i + 1 < arguments.size()) {
      ui.LabelUDB2Name->SetCaption(arguments[++i].toStdString());
      ui.LabelUDB2Name->SetHint(ui.LabelUDB2Name->Caption());
    } else if (argument == "--screenshot" && i + 1 < arguments.size()) {
      screenshot = arguments[++i];
    } else {
      std::fprintf(stderr, "unbekanntes Argument: %s\n", qPrintable(argument));
      return 2;
    }
  }

  if (maximized) {
    form.showMaximized();
  } else {
    form.show();
  }
  if (screenshot.isEmpty()) return application.exec();

  // Poll until the window is on the display and has painted, then take what the
  // display shows rather than what the widgets would render.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWindow* window = form.windowHandle();
    if (window == nullptr || !window->isExposed()) return;
    poll.stop();
    const QPixmap shot = window->screen()->grabWindow(form.winId());
    application.exit(shot.save(screenshot) ? 0 : 1);
  });
  poll.start(200);
  return application.exec();
}
