/*
 * Presents the controller's row window to Qt views as a one-column table and fetches text only on
 * request. Sync copies the window's start and row count into first_row_ and rows_; the other
 * methods answer from that announced state until the next Sync. Detach drops the controller and
 * leaves an empty model.
 */
#include "platform/vcl/qt/DataSetModel.h"

#include "platform/vcl/GridController.h"

DataSetModel::DataSetModel(const GridController* controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

void DataSetModel::Sync() {
  const GridRowWindow& window = controller_->Rows();
  if (window.Rows() != rows_) {
    // Qt's views accept a new row count only through a reset (or row
    // signals that would claim records were inserted).
    beginResetModel();
    first_row_ = window.FirstRow();
    rows_ = window.Rows();
    endResetModel();
    return;
  }
  first_row_ = window.FirstRow();
  // With an equal count the window may still have scrolled, so the whole range is repainted. The
  // check avoids building an index for row -1 when there are no rows.
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, 0));
}

void DataSetModel::RowChanged(int64_t row) {
  // With first_row_ 100 and rows_ 20, display row 105 becomes model row 5, while 99 and 120 are
  // dropped. The range check runs in 64 bits, before the cast to int.
  const int64_t model_row = row - first_row_;
  if (model_row < 0 || model_row >= rows_) return;
  const QModelIndex cell = index(static_cast<int>(model_row), 0);
  emit dataChanged(cell, cell);
}

void DataSetModel::TitleChanged() {
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void DataSetModel::Detach() {
  beginResetModel();
  controller_ = nullptr;
  rows_ = 0;
  endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() != 0 || index.row() >= rows_) return QVariant();
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
  if (controller_ == nullptr) return QString();
  const GridRowWindow& window = controller_->Rows();
  // The window may have moved since the last Sync. With first_row_ 100 and a window now starting
  // at 98, index row 3 reads window row 5, still display row 103.
  return QString::fromStdString(
      window.CellText(static_cast<int>(first_row_ - window.FirstRow()) + index.row()));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (controller_ != nullptr && orientation == Qt::Horizontal && section == 0 &&
      role == Qt::DisplayRole) {
    return QString::fromStdString(controller_->Title());
  }
  return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
