#pragma once

#include <QAbstractTableModel>
#include <cstdint>

class GridController;

// The grid's row window (GridController::Rows()) as a Qt table model with
// one column. It keeps no values: every cell is read through the row window
// when a view asks for it.
//
// The model reports the rows it last announced, so that a view's idea of
// the rows always agrees with the signals it was sent: a window that now
// holds another number of rows is announced as a reset, which is cheap
// because nothing is cached.
class DataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  DataSetModel(const GridController* controller, QObject* parent);

  // Takes the row window as it is now.
  void Sync();
  // The text of display row `row` changed (nothing if it is not shown).
  void RowChanged(int64_t row);
  void TitleChanged();
  // The grid is going: no cell is read any more.
  void Detach();

  // The display row of model row 0, as announced.
  int64_t FirstRow() const { return first_row_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const GridController* controller_;
  int64_t first_row_ = 0;
  int rows_ = 0;
};
