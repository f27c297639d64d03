// The grid's answers to the user: keys, clicks and the focus.
#include <algorithm>
#include <exception>

#include "platform/db/TDataSet.h"
#include "platform/messagebox/MessageBoxService.h"
#include "platform/vcl/GridController.h"
#include "platform/vcl/GridView.h"
#include "platform/vcl/Scheduler.h"
#include "platform/vcl/TApplication.h"

namespace {

constexpr char kDeleteQuestion[] = "Datensatz löschen?";
constexpr char kDeleteCaption[] = "Bestätigung";

}  // namespace

bool KeyBelongsToGrid(const GridKey& key) {
  switch (key.code) {
    case GridKeyCode::kUp:
    case GridKeyCode::kDown:
    case GridKeyCode::kPageUp:
    case GridKeyCode::kPageDown:
    case GridKeyCode::kTab:
    case GridKeyCode::kBacktab:
    case GridKeyCode::kEnter:
    case GridKeyCode::kEscape:
    case GridKeyCode::kF2:
      return true;
    case GridKeyCode::kInsert:
      return key.NoModifiers();
    case GridKeyCode::kHome:
    case GridKeyCode::kEnd:
      // Without Ctrl they move the caret.
      return key.ctrl;
    case GridKeyCode::kDelete:
      // Ctrl+Del is the grid's delete key, which does nothing while the
      // editor is open; it never deletes a word there.
      return key.ctrl && !key.shift && !key.alt;
    default:
      return false;
  }
}

// ------------------------------------------------------------ keys

GridKeyOutcome GridController::Key(const GridKey& key) {
  const bool tab = key.code == GridKeyCode::kTab || key.code == GridKeyCode::kBacktab;
  if (tab && !(options_ & dgTabs)) {
    view_.FocusNextControl(!key.Backwards());
    return GridKeyOutcome::kHandled;
  }
  // A grid over a closed table shows nothing and does nothing.
  if (!Active()) return GridKeyOutcome::kHandled;
  if (MoveKey(key) || RecordKey(key)) return GridKeyOutcome::kHandled;
  return TypingKey(key);
}

bool GridController::MoveKey(const GridKey& key) {
  TDataSet* data_set = DataSet();
  switch (key.code) {
    case GridKeyCode::kUp:
      PriorRow();
      return true;
    case GridKeyCode::kDown:
      NextRow();
      return true;
    case GridKeyCode::kTab:
    case GridKeyCode::kBacktab:
      key.Backwards() ? PriorRow() : NextRow();
      return true;
    case GridKeyCode::kPageUp:
      if (key.ctrl) {
        data_set->MoveToDisplayRow(rows_.FirstRow());
      } else {
        data_set->MoveBy(-view_.VisibleRowCount());
      }
      return true;
    case GridKeyCode::kPageDown:
      if (key.ctrl) {
        const int64_t bottom =
            std::min<int64_t>(rows_.FirstRow() + view_.VisibleRowCount(), rows_.TotalRows()) - 1;
        data_set->MoveToDisplayRow(std::max<int64_t>(bottom, 0));
      } else {
        data_set->MoveBy(view_.VisibleRowCount());
      }
      return true;
    // With a single column, Home and End go to the first and last record,
    // with Ctrl or without.
    case GridKeyCode::kHome:
      data_set->First();
      return true;
    case GridKeyCode::kEnd:
      data_set->Last();
      return true;
    default:
      return false;
  }
}

bool GridController::RecordKey(const GridKey& key) {
  switch (key.code) {
    case GridKeyCode::kInsert:
      if (key.NoModifiers() && CanInsert()) DataSet()->Insert();
      return true;
    case GridKeyCode::kDelete:
      if (key.ctrl && !editor_mode_) DeleteRecord();
      return true;
    case GridKeyCode::kF2:
      ShowEditor();
      return true;
    case GridKeyCode::kEnter:
      EnterKey();
      return true;
    case GridKeyCode::kEscape:
      EscapeKey();
      return true;
    default:
      return false;
  }
}

GridKeyOutcome GridController::TypingKey(const GridKey& key) {
  if (editor_mode_ || !(key.code == GridKeyCode::kBackspace || key.types_text)) {
    return GridKeyOutcome::kIgnored;
  }
  // The editor opens with the text selected and gets the key, so that a
  // typed character replaces the text.
  ShowEditor();
  return editor_mode_ ? GridKeyOutcome::kIntoEditor : GridKeyOutcome::kHandled;
}

void GridController::PriorRow() {
  TDataSet* data_set = DataSet();
  if (IsUnchangedNewRecord()) {
    // Discarded; the record above it becomes current. Cancel goes back to
    // the record the new one was inserted before, which is the one below,
    // unless the new record was appended at the end.
    const bool at_end = data_set->CurrentDisplayRow() == data_set->DisplayRowCount() - 1;
    data_set->Cancel();
    if (!at_end) data_set->MoveBy(-1);
    return;
  }
  data_set->MoveBy(-1);
}

void GridController::NextRow() {
  TDataSet* data_set = DataSet();
  if (IsUnchangedNewRecord()) {
    // Nothing below an empty new record at the end; elsewhere it is
    // discarded and the record below it becomes current.
    if (data_set->CurrentDisplayRow() == data_set->DisplayRowCount() - 1) return;
    data_set->Cancel();
    return;
  }
  // Moving first posts a pending record, which may take it elsewhere; only
  // a move that found no record below appends.
  if (data_set->MoveBy(1) == 0 && CanInsert()) data_set->Append();
}

void GridController::EnterKey() {
  if (!editor_mode_) {
    ShowEditor();
    return;
  }
  UpdateData();
  if (options_ & dgAlwaysShowEditor) {
    view_.SelectAllInEditor();
  } else {
    HideEditor();
  }
}

void GridController::EscapeKey() {
  if (EditorChanged()) {
    view_.LoadEditor(FieldText());
  } else {
    DataSet()->Cancel();
  }
  if (!(options_ & dgAlwaysShowEditor)) HideEditor();
}

void GridController::DeleteRecord() {
  TDataSet* data_set = DataSet();
  // A pending new record in an otherwise empty table counts as a row.
  if (!(options_ & dgEditing) || !data_set->CanModify() || data_set->DisplayRowCount() == 0) {
    return;
  }
  if ((options_ & dgConfirmDelete) &&
      Application->MessageBox(kDeleteQuestion, kDeleteCaption, MB_OKCANCEL | MB_ICONQUESTION) !=
          IDOK) {
    return;
  }
  data_set->Delete();
}

// ------------------------------------------------------------ mouse

void GridController::ClickRow(int64_t row, bool on_cell) {
  // Another control that could not be left kept the focus: the click is
  // not the grid's.
  if (!view_.HasFocusWithin() && !view_.TakeFocusForClick()) return;
  if (!Active() || row < 0) return;
  TDataSet* data_set = DataSet();
  const bool current = row == data_set->CurrentDisplayRow();
  if (current && on_cell) {
    ShowEditor();
    return;
  }
  UpdateData();
  HideEditor();
  // The record is current already: nothing to move, nothing to post.
  if (!current) data_set->MoveToDisplayRow(row);
}

void GridController::ClickTitle() {
  UpdateData();
  HideEditor();
}

// ------------------------------------------------------------ focus

void GridController::FocusEntered() {
  if (!editor_mode_ && (options_ & dgAlwaysShowEditor)) ShowEditor();
}

void GridController::FocusLeft() {
  try {
    if (Active()) {
      if ((options_ & dgCancelOnExit) && IsUnchangedNewRecord()) {
        DataSet()->Cancel();
      } else {
        UpdateData();
      }
    }
  } catch (...) {
    // The grid is not left: the focus comes back to the text that could not
    // be stored, and the click that moved it away (it is still on its way
    // to the other control) is swallowed. The failure is shown once that
    // click is over.
    std::exception_ptr error = std::current_exception();
    view_.HoldFocusAgainstClick();
    scheduler_.Post([this, error] {
      view_.ReleaseHeldClick();
      Application->Guard([&] { std::rethrow_exception(error); });
    });
    return;
  }
  HideEditor();
}
