#pragma once

#include <QDialog>
#include <vector>

#include "app/launcher/ProgramFolderSearch.h"

class QTreeWidget;

// Lets the user choose one of several program folders found, each shown
// with its prefix and the folder's Windows path.
class ChooserDialog : public QDialog {
 public:
  explicit ChooserDialog(const std::vector<ProgramFolder>& folders);
  // The row chosen, when the dialog was accepted.
  int chosen() const;

 private:
  QTreeWidget* list_;
};
