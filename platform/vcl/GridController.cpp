#include "platform/vcl/GridController.h"

#include <algorithm>

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/GridView.h"
#include "platform/vcl/Scheduler.h"
#include "platform/vcl/TApplication.h"

GridController::GridController(GridView& view, Scheduler& scheduler)
    : view_(view), scheduler_(scheduler) {
  rows_.report_error = [this](std::exception_ptr error) {
    scheduler_.Post([error] { Application->Guard([&] { std::rethrow_exception(error); }); });
  };
  scheduler_.Repeat(kFollowIntervalMs, [this] { FollowOtherPrograms(); });
}

GridController::~GridController() {
  if (source_ != nullptr) source_->RemoveLink(this);
}

// ------------------------------------------------------------ properties

void GridController::SetDataSource(TDataSource* source) {
  HideEditor();
  if (source != source_) {
    if (source_ != nullptr) source_->RemoveLink(this);
    source_ = source;
    if (source_ != nullptr) source_->AddLink(this);
    rows_.Rewind();
  }
  Rebind();
  FollowCurrent(/*centre=*/false);
}

TDataSet* GridController::DataSet() const {
  return source_ != nullptr ? source_->DataSet() : nullptr;
}

bool GridController::Active() const {
  TDataSet* data_set = DataSet();
  return data_set != nullptr && data_set->Active();
}

void GridController::SetOptions(TDBGridOptions options) {
  options_ = options;
  if (!CanShowEditor()) HideEditor();
  if ((options_ & dgAlwaysShowEditor) && view_.HasFocusWithin()) {
    Application->Guard([&] { ShowEditor(); });
  }
}

void GridController::SetColumn(const std::string& field_name, const std::string& title, int width) {
  HideEditor();
  column_width_ = width;
  title_ = title;
  field_name_ = field_name;
  Rebind();
  FollowCurrent(/*centre=*/false);
}

void GridController::Rebind() {
  rows_.Bind(DataSet(), field_name_);
  rows_.Recount();
  view_.ShowRows(rows_.FirstRow(), rows_.TotalRows());
}

// ------------------------------------------------------------ what is drawn

int64_t GridController::CurrentRow() const {
  if (!Active() || rows_.TotalRows() == 0) return -1;
  return std::clamp<int64_t>(DataSet()->CurrentDisplayRow(), 0, rows_.TotalRows() - 1);
}

IndicatorMark GridController::IndicatorMarkOf(int64_t row) const {
  if (!Active()) return IndicatorMark::kNone;
  TDataSet* data_set = DataSet();
  // An empty table still shows one blank row, and it is the current one.
  if (row != data_set->CurrentDisplayRow()) return IndicatorMark::kNone;
  if (data_set->IsPendingRow(row)) return IndicatorMark::kInsert;
  if (data_set->State() == dsEdit) return IndicatorMark::kEdit;
  return IndicatorMark::kBrowse;
}

bool GridController::IsHighlighted(int64_t row) const {
  if (!Active() || editor_mode_) return false;
  if (row != DataSet()->CurrentDisplayRow()) return false;
  return view_.HasFocusWithin() || (options_ & dgAlwaysShowSelection) != 0;
}

void GridController::FollowCurrent(bool centre) {
  // The window stays where it was as long as the current record is in it,
  // so that after a change of the rows (a new record, a post that moved
  // one) the user sees the same rows where they were.
  int64_t first = rows_.FirstRow();
  const int64_t total = rows_.TotalRows();
  const int page = view_.VisibleRowCount();
  if (Active() && total > 0) {
    const int64_t current = std::clamp<int64_t>(DataSet()->CurrentDisplayRow(), 0, total - 1);
    if (centre) {
      first = current - (page - 1) / 2;
    } else if (current < first) {
      first = current;
    } else if (current >= first + page) {
      first = current - page + 1;
    }
  }
  ShowRowsFrom(first);
}

void GridController::ShowRowsFrom(int64_t first_row) {
  const int page = view_.VisibleRowCount();
  const int64_t last_top = std::max<int64_t>(rows_.TotalRows() - page, 0);
  // The row below the last whole one is shown as far as it fits.
  rows_.SetWindow(std::clamp<int64_t>(first_row, 0, last_top), page + 1);
  view_.ShowRows(rows_.FirstRow(), rows_.TotalRows());
}

void GridController::Resized() {
  FollowCurrent(/*centre=*/false);
}

void GridController::ScrollTo(int64_t first_row) {
  ShowRowsFrom(first_row);
}

bool GridController::BeginPaint() {
  TDataSet* data_set = Active() ? DataSet() : nullptr;
  return data_set != nullptr && data_set->BeginRows();
}

void GridController::EndPaint(bool held) {
  TDataSet* data_set = Active() ? DataSet() : nullptr;
  if (held && data_set != nullptr) data_set->EndRows();
  if (data_set != nullptr && data_set->ChangedSinceShown()) {
    scheduler_.Post([this] { FollowOtherPrograms(); });
  }
}

void GridController::FollowOtherPrograms() {
  TDataSet* data_set = Active() ? DataSet() : nullptr;
  if (data_set == nullptr || !view_.IsShowing() || data_set->State() != dsBrowse) return;
  try {
    data_set->RefreshIfChanged();
  } catch (...) {
    rows_.ReportError(std::current_exception());
  }
}

// ------------------------------------------------------------ cell editor

bool GridController::CanShowEditor() const {
  return Active() && (options_ & dgEditing) && !(options_ & dgRowSelect) &&
         SelectedField() != nullptr;
}

bool GridController::CanInsert() const {
  return Active() && (options_ & dgEditing) && DataSet()->CanModify();
}

bool GridController::EditorChanged() const {
  return editor_mode_ && view_.EditorModified();
}

bool GridController::IsUnchangedNewRecord() const {
  TDataSet* data_set = DataSet();
  return data_set->State() == dsInsert && !data_set->Modified() && !EditorChanged();
}

std::string GridController::FieldText() const {
  TField* field = SelectedField();
  return field != nullptr ? field->AsString() : std::string();
}

void GridController::ShowEditor() {
  if (editor_mode_ || !CanShowEditor()) return;
  TField* field = SelectedField();
  // The field's size counts characters of the table's code page, which has
  // one character per byte, as the editor counts characters of the text.
  const int max_length = field->DataType() == ftString && field->Size() > 0 ? field->Size() : 32767;
  editor_mode_ = true;
  view_.OpenEditor(FieldText(), max_length);
}

void GridController::HideEditor() {
  if (!editor_mode_) return;
  editor_mode_ = false;
  view_.CloseEditor();
}

void GridController::ReloadEditor(bool new_record) {
  if (!editor_mode_ || storing_) return;
  if (!CanShowEditor()) {
    HideEditor();
    return;
  }
  // The user's typing stays while the record is still being edited; once
  // the record is browsed again it has no place to go.
  const bool browsing = DataSet()->State() == dsBrowse;
  const bool modified = view_.EditorModified();
  if (modified && !new_record && !browsing) return;
  const std::string text = FieldText();
  if (new_record || modified || text != view_.EditorText()) view_.LoadEditor(text);
}

void GridController::UpdateData() {
  if (!EditorChanged()) return;
  TField* field = SelectedField();
  if (field == nullptr) return;
  // Writing the field reports a field change, which must not reload the
  // editor with what it is writing.
  storing_ = true;
  try {
    field->SetAsString(view_.EditorText());
  } catch (...) {
    storing_ = false;
    throw;
  }
  storing_ = false;
  view_.SetEditorUnmodified();
}

bool GridController::BeforeEditorChange(const std::string& inserted) {
  if (!inserted.empty() && !CanHold(inserted)) {
    view_.Beep();
    return false;
  }
  return BeginChange();
}

bool GridController::BeginChange() {
  TField* field = SelectedField();
  if (field == nullptr || !field->CanModify()) return false;
  if (field->DataSet()->State() == dsBrowse) {
    try {
      source_->Edit();
    } catch (...) {
      // A refused edit (a confirmation answered "Abbrechen", a locked
      // record) drops the change that asked for it.
      Application->HandleException(std::current_exception());
      return false;
    }
  }
  return ChangesAllowed();
}

bool GridController::ChangesAllowed() const {
  TField* field = SelectedField();
  if (field == nullptr || !field->CanModify()) return false;
  const TDataSetState state = field->DataSet()->State();
  return state == dsEdit || state == dsInsert;
}

bool GridController::CanHold(const std::string& text) const {
  TField* field = SelectedField();
  if (field == nullptr) return false;
  // Other types are checked when the text is stored, as a whole.
  if (field->DataType() != ftString) return true;
  return field->CanStoreText(text);
}

// ------------------------------------------------------------ data events

void GridController::DataEvent(TDataEvent event, intptr_t info) {
  UpdateRows(event);
  FollowDataEvent(event, info);
}

void GridController::DataSourceDestroyed() {
  source_ = nullptr;
  Rebind();
  FollowDataEvent(TDataEvent::deLayoutChange, 0);
}

void GridController::UpdateRows(TDataEvent event) {
  switch (event) {
    case TDataEvent::deLayoutChange:
      rows_.ResetErrorReport();
      Rebind();
      return;
    case TDataEvent::deDataSetChange:
      rows_.Recount();
      view_.ShowRows(rows_.FirstRow(), rows_.TotalRows());
      return;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deUpdateState:
    case TDataEvent::deDataSetScroll:
      // A state change comes before the data set's own "rows changed", and
      // the rows may already be one more or one less.
      if (rows_.Recount()) {
        view_.ShowRows(rows_.FirstRow(), rows_.TotalRows());
      } else if (event == TDataEvent::deFieldChange || event == TDataEvent::deRecordChange) {
        view_.RedrawRow(DataSet()->CurrentDisplayRow());
      }
      return;
    case TDataEvent::deUpdateRecord:
      return;
  }
}

void GridController::FollowDataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case TDataEvent::deUpdateRecord:
      UpdateData();
      return;
    case TDataEvent::deLayoutChange:
      HideEditor();
      FollowCurrent(/*centre=*/false);
      return;
    case TDataEvent::deUpdateState:
      if (!Active()) HideEditor();
      FollowCurrent(/*centre=*/false);
      ReloadEditor(/*new_record=*/false);
      return;
    case TDataEvent::deDataSetChange:
      FollowCurrent(/*centre=*/info == 1);
      ReloadEditor(/*new_record=*/false);
      return;
    case TDataEvent::deDataSetScroll:
      FollowCurrent(/*centre=*/false);
      ReloadEditor(/*new_record=*/true);
      return;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      ReloadEditor(/*new_record=*/false);
      view_.RedrawIndicator();
      return;
  }
}
