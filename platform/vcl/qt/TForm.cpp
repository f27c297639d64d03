#include "platform/vcl/qt/TForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "platform/vcl/qt/TApplication.h"

TForm::TForm(QWidget* parent) : QWidget(parent) {}

QPoint TForm::CentredPosition(QSize screen, QSize outer) {
  return QPoint(std::max(0, (screen.width() - outer.width()) / 2),
                std::max(0, (screen.height() - outer.height()) / 2));
}

void TForm::ShowWithCommand(int show_command) {
  if (show_command == SW_SHOWMINNOACTIVE) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    showMinimized();
    return;
  }
  ShowSequence(show_command == SW_SHOWMAXIMIZED);
}

void TForm::ShowSequence(bool maximized) {
  const bool first = !shown_;
  shown_ = true;
  if (first && OnShow) Application->Guard(OnShow);
  if (first && Position == poScreenCenter) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      move(CentredPosition(screen->size(), frameGeometry().size()));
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
