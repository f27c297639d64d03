#include "platform/vcl/qt/DataSetModel.h"

#include <QMetaObject>
#include <algorithm>

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TApplication.h"

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() {
  if (source_ != nullptr) source_->RemoveLink(this);
}

void DataSetModel::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_ != nullptr) source_->RemoveLink(this);
  source_ = source;
  if (source_ != nullptr) source_->AddLink(this);
  first_row_ = 0;
  BindField();
  Reset();
}

TDataSet* DataSetModel::DataSet() const {
  return source_ != nullptr ? source_->DataSet() : nullptr;
}

bool DataSetModel::Active() const {
  TDataSet* data_set = DataSet();
  return data_set != nullptr && data_set->Active();
}

void DataSetModel::SetFieldName(const std::string& name) {
  if (name == field_name_) return;
  field_name_ = name;
  BindField();
  Reset();
}

void DataSetModel::SetTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

TField* DataSetModel::Field() const {
  if (!Active() || field_index_ < 0) return nullptr;
  TDataSet* data_set = DataSet();
  if (field_index_ >= data_set->FieldCount()) return nullptr;
  return data_set->Fields(field_index_);
}

void DataSetModel::BindField() {
  // Fields are made anew on every open, so the column holds on to the
  // field's position, looked up again whenever the layout changes.
  field_index_ = -1;
  if (!Active()) return;
  if (TField* field = DataSet()->FindField(field_name_)) field_index_ = field->Index();
}

int64_t DataSetModel::CountRows() const {
  if (!Active()) return 0;
  return std::max<int64_t>(DataSet()->DisplayRowCount(), 1);
}

int DataSetModel::WindowRows() const {
  return static_cast<int>(std::clamp<int64_t>(total_rows_ - first_row_, 0, capacity_));
}

void DataSetModel::Reset() {
  beginResetModel();
  total_rows_ = CountRows();
  first_row_ = std::clamp<int64_t>(first_row_, 0, std::max<int64_t>(total_rows_ - 1, 0));
  rows_ = WindowRows();
  endResetModel();
}

void DataSetModel::SetWindow(int64_t first_row, int capacity) {
  capacity = std::max(capacity, 1);
  first_row = std::clamp<int64_t>(first_row, 0, std::max<int64_t>(total_rows_ - 1, 0));
  if (first_row == first_row_ && capacity == capacity_) return;
  const int64_t old_first = first_row_;
  first_row_ = first_row;
  capacity_ = capacity;
  if (WindowRows() != rows_) {
    // Qt's views accept a new row count only through a reset (or row
    // signals that would claim records were inserted).
    Reset();
  } else if (rows_ > 0 && first_row_ != old_first) {
    emit dataChanged(index(0, 0), index(rows_ - 1, 0));
  }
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
  if (field_index_ < 0 || !Active()) return QString();
  try {
    return QString::fromStdString(DataSet()->DisplayText(first_row_ + index.row(), field_index_));
  } catch (...) {
    ReportReadError(std::current_exception());
    return QString();
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return title_;
  return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void DataSetModel::ReportReadError(std::exception_ptr error) const {
  // One box per opening of the table: a damaged record would otherwise
  // bring up a box at every repaint.
  if (read_error_reported_) return;
  read_error_reported_ = true;
  QMetaObject::invokeMethod(
      const_cast<DataSetModel*>(this),
      [error] { Application->Guard([&] { std::rethrow_exception(error); }); },
      Qt::QueuedConnection);
}

void DataSetModel::DataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case TDataEvent::deLayoutChange:
      BindField();
      read_error_reported_ = false;
      Reset();
      break;
    case TDataEvent::deDataSetChange:
      Reset();
      break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deUpdateState:
    case TDataEvent::deDataSetScroll:
      // A state change comes before the data set's own "rows changed", and
      // the rows may already be one more or one less.
      if (CountRows() != total_rows_) {
        Reset();
      } else if (event == TDataEvent::deFieldChange || event == TDataEvent::deRecordChange) {
        const int64_t row = DataSet()->CurrentDisplayRow() - first_row_;
        if (row >= 0 && row < rows_) {
          emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), 0));
        }
      }
      break;
    case TDataEvent::deUpdateRecord:
      break;
  }
  if (follower_ != nullptr) follower_->DataEvent(event, info);
}

void DataSetModel::DataSourceDestroyed() {
  source_ = nullptr;
  field_index_ = -1;
  Reset();
  if (follower_ != nullptr) follower_->DataEvent(TDataEvent::deLayoutChange, 0);
}
