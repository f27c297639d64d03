#pragma once

#include <QString>
#include <QTableView>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/db/TDataLink.h"
#include "platform/vcl/GridOptions.h"
#include "platform/vcl/qt/GridCellEditor.h"
#include "platform/vcl/qt/IndicatorColumn.h"

class DataSetModel;
class GridCellPainter;
class PendingClickBlocker;
class QScrollBar;
class QTimer;
class TDataSet;
class TDataSource;
class TField;

// A data-aware grid: the records of a data source's table, one row each, in
// one column bound to a field by name, with an indicator column that marks
// the current record, and a cell editor.
//
// The grid never moves on its own account: keys and clicks become
// operations of the table layer (moves, Insert, Append, Edit through the
// data source, Cancel, Delete), and the grid follows what the data set then
// reports, so its current row is always the data set's current record. Only
// the rows on screen are read, and only they are rows of the Qt view: the
// grid scrolls by moving the model's window over the data set (see
// DataSetModel), with a scroll bar of its own in place of the view's. Rows
// in this interface are the data set's display rows.
//
// Every Qt event handler runs inside Application->Guard: a failure shows in
// the default exception display and the grid stays as the data set left it.
class TDBGrid : public QTableView, private TDataLink, private GridCellEditor::Host {
  Q_OBJECT

 public:
  static constexpr int kIndicatorWidth = 11;

  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  // The data set behind the data source; null without one.
  TDataSet* DataSet() const;

  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);

  // The grid's one column: the field it shows, the title above it and its
  // width in pixels (the grid line beside it not counted).
  void SetColumn(const std::string& field_name, const std::string& title, int width);
  const std::string& FieldName() const;
  int ColumnWidth() const { return column_width_; }
  // The column's field in the open data set; null while the table is closed
  // or has no such field.
  TField* SelectedField() const;

  // The cell editor: open or not, and the editor itself.
  bool EditorMode() const { return editor_mode_; }
  void ShowEditor();
  void HideEditor();
  GridCellEditor* InplaceEditor() const { return editor_; }

  // Rows as the user sees them: all of them (an open table without records
  // has one blank row), the top one on screen, and how many fit.
  int RowCount() const;
  int TopRow() const;
  int VisibleRowCount() const;
  // Where the cell of `row` is in the viewport, or would be: rows above or
  // below the window lie outside it.
  QRect RowRect(int row) const;
  // The scroll bar the user sees: its value is the top row.
  QScrollBar* RecordScrollBar() const { return scroll_bar_; }

  // Shows another program's posts as the grid shows its own (while the
  // table is browsed): the grid asks after a paint that found the table
  // changed, and every kFollowInterval.
  static constexpr int kFollowIntervalMs = 1000;
  void FollowOtherPrograms();
  IndicatorMark IndicatorMarkOf(int row) const;
  // Whether the cell of `row` is drawn in the highlight colours now.
  bool IsHighlighted(int row) const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // TDataLink, through the model (it has announced the rows already).
  void DataEvent(TDataEvent event, intptr_t info) override;

  // GridCellEditor::Host.
  bool BeginChange() override;
  bool ChangesAllowed() const override;
  bool CanHold(const QString& text) const override;
  void GridKey(QKeyEvent* event) override;

  bool Active() const;
  bool HasFocusWithin() const;
  bool CanShowEditor() const;
  bool CanInsert() const;
  // Text typed into the editor and not yet stored into the field.
  bool EditorChanged() const;
  bool IsUnchangedNewRecord() const;
  QString FieldText() const;

  // The key table.
  void HandleKey(QKeyEvent* event);
  void PriorRow();
  void NextRow();
  void EnterKey();
  void EscapeKey();
  void DeleteRecord();

  // Mouse: a press on a row (-1: below the rows).
  void ClickRow(int row, bool on_cell);
  void ClickTitle();

  // Writes the editor's text into the field if it was changed.
  void UpdateData();
  // Shows the current record's text in the open editor: always when the
  // record changed, otherwise only when the field's text differs.
  void ReloadEditor(bool new_record);
  void PlaceEditor();
  void ApplyLayout();
  // Points the view at the data set's current record.
  void FollowCurrent(bool centre);
  // Shows the rows from `first_row` on (kept within the table) and sets the
  // scroll bar to match.
  void ShowRowsFrom(int64_t first_row);
  int64_t ModelRowOf(int64_t row) const;

  void OnFocusChanged(QWidget* old_focus, QWidget* new_focus);
  void ExitGrid();

  DataSetModel* model_;
  IndicatorColumn* indicator_;
  GridCellPainter* painter_;
  GridCellEditor* editor_;
  PendingClickBlocker* click_blocker_;
  QScrollBar* scroll_bar_;
  QTimer* follow_timer_;
  QMetaObject::Connection focus_connection_;
  TDBGridOptions options_ = kDefaultDBGridOptions;
  int column_width_ = 64;
  bool editor_mode_ = false;
  bool storing_ = false;
};
