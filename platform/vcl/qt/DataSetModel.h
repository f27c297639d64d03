#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/db/TDataLink.h"

class TDataSet;
class TDataSource;
class TField;

// A window onto the rows of a data set as a Qt table model with one column,
// the field named by FieldName. It keeps no values: every cell is read
// through the table layer when a view asks for it.
//
// The data set's rows are its display rows (the records in order plus a
// pending new record at its place); an open table without records still has
// one blank row, so that the user can start typing into it. The model shows
// only the rows from FirstRow() on that fit the window, as the grid sets it:
// Qt's views keep bookkeeping for every row of their model, which for a
// table of a million records would cost megabytes for rows nobody sees. So
// model row r is display row FirstRow() + r, and the grid scrolls by moving
// the window, not the view.
//
// The model reports the row counts it last announced, so that a view's idea
// of the rows always agrees with the signals it was sent; every change of
// the data set that moves rows is announced as a reset, which is cheap
// because nothing is cached.
class DataSetModel : public QAbstractTableModel, private TDataLink {
  Q_OBJECT

 public:
  // Views call data() while they paint, where nothing may be thrown and no
  // box may come up; a failed read shows an empty cell and is reported once
  // per opening of the table, after the paint.
  void ReportReadError(std::exception_ptr error) const;
  explicit DataSetModel(QObject* parent = nullptr);
  ~DataSetModel() override;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  // The data set behind the source; null without one.
  TDataSet* DataSet() const;
  bool Active() const;

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name);
  void SetTitle(const QString& title);
  // The column's field in the open data set; null while it is closed or
  // when its table has no field of that name.
  TField* Field() const;

  // Hears every event of the data set once the model has announced it, so a
  // view that follows the current record sees the rows already changed.
  void SetFollower(TDataLink* follower) { follower_ = follower; }

  // The window: the first display row shown and how many rows fit.
  void SetWindow(int64_t first_row, int capacity);
  int64_t FirstRow() const { return first_row_; }
  // All display rows of the data set, shown or not, as last announced.
  int64_t TotalRows() const { return total_rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void DataEvent(TDataEvent event, intptr_t info) override;
  void DataSourceDestroyed() override;

  void BindField();
  int64_t CountRows() const;
  int WindowRows() const;
  void Reset();

  TDataSource* source_ = nullptr;
  TDataLink* follower_ = nullptr;
  std::string field_name_;
  QString title_;
  int field_index_ = -1;
  int64_t total_rows_ = 0;
  int64_t first_row_ = 0;
  int capacity_ = 1;
  int rows_ = 0;
  mutable bool read_error_reported_ = false;
};
