#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// The single (fixed) border of a form whose maximise button still works: in the
// normal state the window keeps its client size whatever the window manager
// asks; maximised it fills the screen and the controls keep their places at the
// top left; restored it is back at its client size.
//
// X11 window managers offer maximising only for windows they may resize, and
// Qt always tells them that a window is resizable unless its minimum and
// maximum sizes are equal. So the window stays resizable for the window
// manager, its minimum is the client size, and a normal-state resize to
// anything else is undone as soon as it arrives.
class SingleBorder : public QObject {
  Q_OBJECT

 public:
  // Installs itself on `window` as a child of it, and sizes the window.
  SingleBorder(QWidget* window, QSize client_size);

  QSize ClientSize() const { return client_size_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RestoreClientSize();

  QWidget* window_;
  QSize client_size_;
  bool restore_pending_ = false;
};
