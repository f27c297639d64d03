// The menu's start of the importer for a label application under Wine: finds
// the program folder in the user's Wine prefixes and starts the importer
// there, with that prefix. It writes nothing; the importer does the rest.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launcher/ChooserDialog.h"
#include "app/launcher/ImporterStart.h"
#include "app/launcher/LauncherTexts.h"
#include "app/launcher/ProgramFolderSearch.h"
#include "platform/paradox/env/posix/WinePrefix.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int Start(const std::string& folder, const std::string& prefix) {
  const std::string why = StartImporter(folder, prefix);
  QMessageBox::critical(
      nullptr, QString::fromUtf8(launcher_texts::kTitle),
      QString::fromUtf8(launcher_texts::kCannotStart)
          .arg(QString::fromStdString(ImporterPath()), QString::fromStdString(why)));
  return 1;
}

// Says where it looked and lets the user pick the folder.
int AskForFolder(const WinePrefixPlaces& places, const std::vector<std::string>& prefixes) {
  QStringList searched;
  for (const std::string& place : SearchedPlaces(places)) {
    searched << "    " + QString::fromStdString(place);
  }
  QStringList found;
  for (const std::string& prefix : prefixes) found << QString::fromStdString(prefix);
  QMessageBox box(
      QMessageBox::Warning, QString::fromUtf8(launcher_texts::kTitle),
      QString::fromUtf8(launcher_texts::kNoneFound)
          .arg(searched.join('\n'),
               found.isEmpty() ? QString::fromUtf8(launcher_texts::kNoPrefix) : found.join(", ")));
  QPushButton* pick =
      box.addButton(QString::fromUtf8(launcher_texts::kPickFolder), QMessageBox::AcceptRole);
  box.addButton(QString::fromUtf8(launcher_texts::kCancel), QMessageBox::RejectRole);
  box.setDefaultButton(pick);
  box.exec();
  if (box.clickedButton() != pick) return 0;
  const QString start = QString::fromStdString(prefixes.empty() ? places.home : prefixes.front());
  const QString folder = QFileDialog::getExistingDirectory(
      nullptr, QString::fromUtf8(launcher_texts::kPickFolderTitle), start);
  if (folder.isEmpty()) return 0;
  // The importer takes the prefix from the folder when it lies in one.
  const std::string chosen = folder.toStdString();
  return Start(chosen, px::PrefixHolding(chosen));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  // Qt's file dialog remembers its last folder in the user's settings; this
  // program writes nothing, so its settings go nowhere.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/nonexistent");
  const WinePrefixPlaces places{Environment("WINEPREFIX"), Environment("HOME")};
  const std::vector<std::string> prefixes = FindWinePrefixes(places);
  std::vector<ProgramFolder> found;
  for (const std::string& prefix : prefixes) {
    for (ProgramFolder& folder : FindProgramFolders(prefix)) found.push_back(std::move(folder));
  }
  if (found.size() == 1) return Start(found[0].folder, found[0].prefix);
  if (found.empty()) return AskForFolder(places, prefixes);
  ChooserDialog chooser(found);
  if (chooser.exec() != QDialog::Accepted || chooser.chosen() < 0) return 0;
  const ProgramFolder& chosen = found[static_cast<size_t>(chooser.chosen())];
  return Start(chosen.folder, chosen.prefix);
}
