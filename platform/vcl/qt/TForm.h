#pragma once

#include <QWidget>
#include <functional>

// Show commands a starting process may ask for, numbered as Windows numbers them.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWMINNOACTIVE = 7;

enum TPosition { poDesigned, poScreenCenter };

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
  void ShowWithCommand(int show_command);

  // Where poScreenCenter puts a window of `outer` size on a screen of
  // `screen` size: centred, divisions truncated, never negative.
  static QPoint CentredPosition(QSize screen, QSize outer);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowSequence(bool maximized);

  bool shown_ = false;
};
