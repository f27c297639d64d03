/*
 * Registers a callback with TTable that asks for the password in a masked input field.
 */
#include "platform/vcl/qt/QtPasswordPrompt.h"

#include <QInputDialog>
#include <QLineEdit>

#include "platform/db/TTable.h"

void InstallQtPasswordPrompt() {
  TTable::SetPasswordPrompt([](const std::string& table_name, std::string* password) {
    bool ok = false;
    QString text = QInputDialog::getText(
        nullptr, QStringLiteral("Kennwort erforderlich"),
        QStringLiteral("Kennwort für die Tabelle „%1“:").arg(QString::fromUtf8(table_name.c_str())),
        QLineEdit::Password, QString(), &ok);
    // Cancelling leaves *password untouched; an empty entry confirmed with OK still counts as an
    // answer.
    if (!ok) return false;
    *password = text.toUtf8().toStdString();
    return true;
  });
}
