/*
 * Shows a top-level window and runs its show handler once, before the window first appears in
 * normal or maximised form. A direct show goes through ShowSequence, which calls the handler,
 * centres the window, shows it and then sets the focus. A start minimised skips all that and
 * leaves shown_ false, which changeEvent takes as the sign to run the handler at the first
 * restore.
 */
#include "platform/vcl/qt/TForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include "platform/vcl/TApplication.h"

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::ShowWithCommand(ShowCommand show_command) {
  if (show_command == ShowCommand::kMinNoActive) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    showMinimized();
    return;
  }
  ShowSequence(show_command == ShowCommand::kMaximized);
}

void TForm::ShowSequence(bool maximized) {
  const bool first = !shown_;
  // Set before the handler and showNormal(), so neither a nested show nor the state change that
  // follows runs OnShow a second time.
  shown_ = true;
  if (first && OnShow) Application->Guard(OnShow);
  if (first && Position == poScreenCenter) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QSize outer = frameGeometry().size();
      const ScreenPoint at = CentredPosition(screen->size().width(), screen->size().height(),
                                             outer.width(), outer.height());
      move(at.x, at.y);
    }
  }
  if (maximized) {
    showMaximized();
  } else {
    showNormal();
  }
  activateWindow();
  if (ActiveControl != nullptr) ActiveControl->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || shown_) return;
  auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // A window started minimised meets its show handler when first restored.
  if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    shown_ = true;
    if (OnShow) Application->Guard(OnShow);
    activateWindow();
    if (ActiveControl != nullptr) ActiveControl->setFocus(Qt::ActiveWindowFocusReason);
  }
}
