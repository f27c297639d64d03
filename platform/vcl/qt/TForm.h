#pragma once

#include <QWidget>
#include <functional>

#include "platform/vcl/ShowCommand.h"

// A top-level window with the show sequence of the original platform: the
// show handler runs before the window is on the screen (so its message
// boxes come first), then the window is placed, shown and focused.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

  // Runs inside Application->Guard while the window is still hidden.
  std::function<void()> OnShow;
  TPosition Position = poScreenCenter;
  // The control that takes the focus when the window is activated.
  QWidget* ActiveControl = nullptr;

  // Shows the window as the show command asks: normal, maximised, or only
  // minimised to the taskbar (the show sequence then waits for a restore).
  void ShowWithCommand(ShowCommand show_command);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowSequence(bool maximized);

  bool shown_ = false;
};
