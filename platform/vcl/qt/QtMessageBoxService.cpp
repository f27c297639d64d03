#include "platform/vcl/qt/QtMessageBoxService.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {

QMessageBox::Icon IconFor(int flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int QtMessageBoxService::Show(const std::string& text, const std::string& caption, int flags) {
  // Lines arrive joined by carriage returns; Qt breaks lines at line feeds.
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QChar('\r'), QChar('\n'));

  QMessageBox box(IconFor(flags), QString::fromUtf8(caption.c_str()), shown);
  box.setWindowModality(Qt::ApplicationModal);
  if ((flags & 0x0F) == MB_YESNO) {
    // A question without a Cancel: Esc and the close button give the safe
    // answer, "Nein".
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton((flags & MB_DEFBUTTON2) ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? IDYES : IDNO;
  }
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  if ((flags & 0x0F) == MB_OKCANCEL) {
    // Esc and the close button count as Cancel.
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.exec();
  return box.clickedButton() == ok ? IDOK : IDCANCEL;
}
