#include "platform/vcl/qt/FormFont.h"

#include <QStringList>
#include <QWidget>

void InstallFormFontSubstitution() {
  const QString family = QString::fromLatin1(kFormFontFamily);
  const QString substitute = QString::fromLatin1(kFormFontSubstitute);
  if (!QFont::substitutes(family).contains(substitute)) {
    QFont::insertSubstitution(family, substitute);
  }
}

QFont FormFont() {
  InstallFormFontSubstitution();
  QFont font(QString::fromLatin1(kFormFontFamily));
  font.setPixelSize(kFormFontPixelSize);
  font.setStyleHint(QFont::SansSerif);
  // Windows draws dialog text without pair kerning; kerned captions would come out
  // narrower than the same text on the original form.
  font.setKerning(false);
  return font;
}

void ApplyFormFont(QWidget* form) {
  form->setFont(FormFont());
}
