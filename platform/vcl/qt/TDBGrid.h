#pragma once

#include <QString>
#include <QTableView>
#include <cstdint>
#include <string>

#include "platform/vcl/GridController.h"
#include "platform/vcl/GridOptions.h"
#include "platform/vcl/GridView.h"
#include "platform/vcl/qt/GridCellEditor.h"
#include "platform/vcl/qt/QtScheduler.h"

class DataSetModel;
class GridCellPainter;
class IndicatorColumn;
class PendingClickBlocker;
class QScrollBar;
class TDataSet;
class TDataSource;
class TField;

// The data-aware grid in Qt: a QTableView that draws what its
// GridController says and forwards every key, click, focus change and paint
// to it (see GridController for the rules). Only the rows on screen are
// rows of the Qt view: the grid scrolls by moving the controller's row
// window over the data set, with a scroll bar of its own in place of the
// view's. Rows in this interface are the data set's display rows.
//
// Every Qt event handler runs inside Application->Guard.
class TDBGrid : public QTableView, private GridView, private GridCellEditor::Host {
  Q_OBJECT

 public:
  static constexpr int kIndicatorWidth = 11;
  static constexpr int kFollowIntervalMs = GridController::kFollowIntervalMs;

  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const { return controller_.DataSource(); }
  void SetDataSource(TDataSource* source);
  // The data set behind the data source; null without one.
  TDataSet* DataSet() const { return controller_.DataSet(); }

  TDBGridOptions Options() const { return controller_.Options(); }
  void SetOptions(TDBGridOptions options);

  // The grid's one column: the field it shows, the title above it and its
  // width in pixels (the grid line beside it not counted).
  void SetColumn(const std::string& field_name, const std::string& title, int width);
  const std::string& FieldName() const { return controller_.FieldName(); }
  int ColumnWidth() const { return controller_.ColumnWidth(); }
  TField* SelectedField() const { return controller_.SelectedField(); }

  // The cell editor: open or not, and the editor itself.
  bool EditorMode() const { return controller_.EditorMode(); }
  void ShowEditor() { controller_.ShowEditor(); }
  void HideEditor() { controller_.HideEditor(); }
  GridCellEditor* InplaceEditor() const { return editor_; }

  // Rows as the user sees them: all of them (an open table without records
  // has one blank row), the top one on screen, and how many fit.
  int RowCount() const;
  int TopRow() const;
  int VisibleRowCount() const override;
  // Where the cell of `row` is in the viewport, or would be: rows above or
  // below the window lie outside it.
  QRect RowRect(int row) const;
  // The scroll bar the user sees: its value is the top row.
  QScrollBar* RecordScrollBar() const { return scroll_bar_; }

  void FollowOtherPrograms() { controller_.FollowOtherPrograms(); }
  IndicatorMark IndicatorMarkOf(int row) const { return controller_.IndicatorMarkOf(row); }
  // Whether the cell of `row` is drawn in the highlight colours now.
  bool IsHighlighted(int row) const { return controller_.IsHighlighted(row); }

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
  // GridView.
  bool IsShowing() const override { return isVisible(); }
  void ShowRows(int64_t first_row, int64_t row_count) override;
  void RedrawRow(int64_t row) override;
  void RedrawIndicator() override;
  void OpenEditor(const std::string& text, int max_length) override;
  void CloseEditor() override;
  void LoadEditor(const std::string& text) override;
  std::string EditorText() const override;
  bool EditorModified() const override;
  void SetEditorUnmodified() override;
  void SelectAllInEditor() override;
  bool HasFocusWithin() const override;
  bool TakeFocusForClick() override;
  void FocusNextControl(bool forward) override;
  void HoldFocusAgainstClick() override;
  void ReleaseHeldClick() override;
  void Beep() override;

  // GridCellEditor::Host.
  bool BeforeChange(const QString& inserted) override;
  bool ChangesAllowed() const override { return controller_.ChangesAllowed(); }
  bool CanHold(const QString& text) const override;
  void KeyForGrid(QKeyEvent* event) override;

  void HandleKey(QKeyEvent* event);
  void PlaceEditor();
  void ApplyLayout();
  int64_t ModelRowOf(int64_t row) const;
  void OnFocusChanged(QWidget* old_focus, QWidget* new_focus);

  QtScheduler scheduler_{this};
  DataSetModel* model_;
  IndicatorColumn* indicator_;
  GridCellPainter* painter_;
  GridCellEditor* editor_;
  PendingClickBlocker* click_blocker_;
  QScrollBar* scroll_bar_;
  QMetaObject::Connection focus_connection_;
  GridController controller_;
};
