/*
 * Shows one row per program folder and reports the choice as a row number. The constructor fills
 * the list and connects the double click and both buttons to accept or reject. The caller runs the
 * dialog, then uses chosen() as an index into the same vector, so the rows must keep the vector's
 * order.
 */
#include "app/launcher/ChooserDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/launcher/LauncherTexts.h"
#include "platform/paradox/env/posix/PathMapping.h"

ChooserDialog::ChooserDialog(const std::vector<ProgramFolder>& folders) {
  setWindowTitle(QString::fromUtf8(launcher_texts::kChooserTitle));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QString::fromUtf8(launcher_texts::kChooserIntro));
  intro->setWordWrap(true);
  layout->addWidget(intro);

  // Has no parent yet; adding it to the layout below gives it to the dialog, which then deletes
  // it.
  list_ = new QTreeWidget;
  list_->setRootIsDecorated(false);
  list_->setColumnCount(2);
  list_->setHeaderLabels({QString::fromUtf8(launcher_texts::kPrefixColumn),
                          QString::fromUtf8(launcher_texts::kFolderColumn)});
  for (const ProgramFolder& found : folders) {
    // The folder as the user knows it from the label application.
    const std::string shown = px::WindowsPathOf(found.folder, found.prefix).value_or(found.folder);
    // Passing list_ as the parent appends the row, so row i stands for folders[i].
    auto* item = new QTreeWidgetItem(
        list_, {QString::fromStdString(found.prefix), QString::fromStdString(shown)});
    item->setToolTip(1, QString::fromStdString(found.folder));
  }
  // Preselects the first row, so that Enter on the default button starts something.
  list_->setCurrentItem(list_->topLevelItem(0));
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->setMinimumWidth(640);
  layout->addWidget(list_);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QString::fromUtf8(launcher_texts::kStart), QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  buttons->addButton(QString::fromUtf8(launcher_texts::kCancel), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  list_->setFocus();
}

// Gives -1 when no row is current, for example with an empty list; the caller must check before
// indexing.
int ChooserDialog::chosen() const {
  return list_->indexOfTopLevelItem(list_->currentItem());
}
