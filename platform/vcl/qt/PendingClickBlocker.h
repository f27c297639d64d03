#pragma once

#include <QObject>

// Swallows the mouse click that is being delivered right now.
//
// A click moves the focus before the clicked widget sees the press. When a
// grid refuses to let the focus go (its text cannot be stored) it takes the
// focus back while that press is still on its way; the click must then not
// reach the button or the other grid. Block() is called from the focus
// change: the press that follows at once is eaten, and so is its release
// unless it never comes (a message box may swallow it); the next press
// clears everything.
class PendingClickBlocker : public QObject {
  Q_OBJECT

 public:
  explicit PendingClickBlocker(QObject* parent = nullptr);
  ~PendingClickBlocker() override;

  void Block();
  // The press in flight has been delivered (or never came): stop waiting
  // for it. Called once control is back in the event loop.
  void EndOfPress();
  bool Blocking() const { return eat_press_ || eat_release_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();

  bool eat_press_ = false;
  bool eat_release_ = false;
  bool installed_ = false;
};
