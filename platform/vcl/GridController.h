#pragma once

#include <cstdint>
#include <string>

#include "platform/db/TDataLink.h"
#include "platform/vcl/GridKey.h"
#include "platform/vcl/GridOptions.h"
#include "platform/vcl/GridRowWindow.h"
#include "platform/vcl/IndicatorMark.h"

class GridView;
class Scheduler;
class TDataSet;
class TDataSource;
class TField;

// The rules of a data-aware grid, free of any toolkit: the records of a data
// source's table, one row each, in one column bound to a field by name, an
// indicator column that marks the current record, and a cell editor.
//
// The grid never moves on its own account: keys and clicks become
// operations of the table layer (moves, Insert, Append, Edit through the
// data source, Cancel, Delete), and the grid follows what the data set then
// reports, so its current row is always the data set's current record. Only
// the rows on screen are read (see GridRowWindow).
//
// A back end's grid widget owns one controller, forwards its keys, clicks,
// focus changes and paints to it, inside Application->Guard, and draws what
// it reads here; the controller reaches the widget only through GridView.
// A failure shows in the default exception display and the grid stays as
// the data set left it.
class GridController : private TDataLink {
 public:
  // Shows another program's posts as the grid shows its own (while the
  // table is browsed): the grid asks after a paint that found the table
  // changed, and every kFollowIntervalMs.
  static constexpr int kFollowIntervalMs = 1000;

  GridController(GridView& view, Scheduler& scheduler);
  ~GridController() override;
  GridController(const GridController&) = delete;
  GridController& operator=(const GridController&) = delete;

  // ---- properties
  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  // The data set behind the data source; null without one.
  TDataSet* DataSet() const;
  bool Active() const;

  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);

  // The grid's one column: the field it shows, the title above it and its
  // width in pixels (the grid line beside it not counted).
  void SetColumn(const std::string& field_name, const std::string& title, int width);
  const std::string& FieldName() const { return field_name_; }
  const std::string& Title() const { return title_; }
  int ColumnWidth() const { return column_width_; }
  // The column's field in the open data set; null while the table is closed
  // or has no such field.
  TField* SelectedField() const { return rows_.Field(); }

  // ---- what is drawn
  const GridRowWindow& Rows() const { return rows_; }
  // The display row the current record is drawn in (within the rows).
  int64_t CurrentRow() const;
  IndicatorMark IndicatorMarkOf(int64_t row) const;
  // Whether the cell of `row` is drawn in the highlight colours now.
  bool IsHighlighted(int64_t row) const;

  // ---- the cell editor
  bool EditorMode() const { return editor_mode_; }
  void ShowEditor();
  void HideEditor();
  // Before a change of the editor's text that inserts `inserted` (may be
  // empty) takes effect. A character the field cannot hold is refused with
  // a beep before the record is touched, so it never starts an edit (nor its
  // questions); otherwise the edit of the record starts (through the data
  // source). False drops the change.
  bool BeforeEditorChange(const std::string& inserted);
  // Whether a change may take effect now (the record is being edited).
  bool ChangesAllowed() const;
  // Whether the cell's field can hold `text` (its table's characters).
  bool CanHold(const std::string& text) const;

  // ---- events of the widget
  GridKeyOutcome Key(const GridKey& key);
  // A press on display row `row` (-1: below the rows), on its cell or on its
  // indicator.
  void ClickRow(int64_t row, bool on_cell);
  void ClickTitle();
  // The grid got the focus.
  void FocusEntered();
  // The focus moved on to another control of the same window.
  void FocusLeft();
  // The grid's size or its row height changed.
  void Resized();
  // The scroll bar moved: show the rows from `first_row` on.
  void ScrollTo(int64_t first_row);
  // A paint reads its rows from one state of the table: another program's
  // post waits until it is over. Pass BeginPaint's answer to EndPaint.
  bool BeginPaint();
  void EndPaint(bool held);
  void FollowOtherPrograms();

 private:
  // TDataLink.
  void DataEvent(TDataEvent event, intptr_t info) override;
  void DataSourceDestroyed() override;
  // Counts the rows after a data event and redraws what it changed.
  void UpdateRows(TDataEvent event);
  // The rules' answer to a data event, once the rows are counted.
  void FollowDataEvent(TDataEvent event, intptr_t info);

  bool BeginChange();
  bool CanShowEditor() const;
  bool CanInsert() const;
  // Text typed into the editor and not yet stored into the field.
  bool EditorChanged() const;
  bool IsUnchangedNewRecord() const;
  std::string FieldText() const;
  // Writes the editor's text into the field if it was changed.
  void UpdateData();
  // Shows the current record's text in the open editor: always when the
  // record changed, otherwise only when the field's text differs.
  void ReloadEditor(bool new_record);

  // Points the window at the data set's current record.
  void FollowCurrent(bool centre);
  // Shows the rows from `first_row` on (kept within the table).
  void ShowRowsFrom(int64_t first_row);
  void Rebind();

  // The key table, by kind of key.
  bool MoveKey(const GridKey& key);
  bool RecordKey(const GridKey& key);
  GridKeyOutcome TypingKey(const GridKey& key);
  void PriorRow();
  void NextRow();
  void EnterKey();
  void EscapeKey();
  void DeleteRecord();

  GridView& view_;
  Scheduler& scheduler_;
  TDataSource* source_ = nullptr;
  GridRowWindow rows_;
  std::string field_name_;
  std::string title_;
  TDBGridOptions options_ = kDefaultDBGridOptions;
  int column_width_ = 64;
  bool editor_mode_ = false;
  bool storing_ = false;
};
