#include "app/MainWindowForm.h"

#include <QWidget>

#include "platform/vcl/qt/FormFont.h"
#include "platform/vcl/qt/SingleBorder.h"

void SetUpMainWindowForm(Ui::TForm1& ui, QWidget* form) {
  ui.setupUi(form);
  // After setupUi: the labels fit their captions again when the font changes.
  ApplyFormFont(form);
  new SingleBorder(form, kMainWindowClientSize);
}

QIcon MainIcon() {
  QIcon icon;
  for (const char* file :
       {":/images/MainIcon16.png", ":/images/MainIcon32.png", ":/images/MainIcon48.png"}) {
    icon.addFile(QString::fromLatin1(file));
  }
  return icon;
}
