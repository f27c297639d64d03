#pragma once

#include <cstdint>
#include <string>

// What the grid's rules (GridController) ask of the grid on the screen. Each
// back end's grid widget implements it and forwards its keys, clicks and
// focus changes to the controller; the controller never sees the widget
// itself. Rows are display rows of the data set (see GridRowWindow).
class GridView {
 public:
  virtual ~GridView() = default;

  // How many whole rows fit in the grid's cell area now (at least 1).
  virtual int VisibleRowCount() const = 0;
  // Whether the grid is on the screen (another program's posts are followed
  // only then).
  virtual bool IsShowing() const = 0;

  // The row window moved or its rows changed: draw the rows from
  // `first_row` on, `row_count` rows in all (the scroll bar's range), and
  // place the open editor at the current record's row. The rows' texts come
  // from GridController::Rows().
  virtual void ShowRows(int64_t first_row, int64_t row_count) = 0;
  // Only the text of `row` or the indicator marks changed.
  virtual void RedrawRow(int64_t row) = 0;
  virtual void RedrawIndicator() = 0;

  // The cell editor. Open shows it over the current record's cell with
  // `text` all selected and unmodified, at most `max_length` characters,
  // and gives it the focus if the grid has it. Close hides it; if it had
  // the focus, the grid keeps it (the focus never leaves the grid then).
  virtual void OpenEditor(const std::string& text, int max_length) = 0;
  virtual void CloseEditor() = 0;
  // Shows `text` in the open editor, all selected and unmodified.
  virtual void LoadEditor(const std::string& text) = 0;
  virtual std::string EditorText() const = 0;
  // Whether the user changed the editor's text since it was last loaded or
  // stored.
  virtual bool EditorModified() const = 0;
  virtual void SetEditorUnmodified() = 0;
  virtual void SelectAllInEditor() = 0;

  // The keyboard focus: on the grid or its editor.
  virtual bool HasFocusWithin() const = 0;
  // A click on the grid takes the focus first; false when another control
  // that could not be left kept it (the click is then not the grid's).
  virtual bool TakeFocusForClick() = 0;
  // Tab without the grid's own Tab moves the focus on to the next control.
  virtual void FocusNextControl(bool forward) = 0;
  // Leaving the grid failed: the focus comes back to the grid (to its editor
  // if open) and the click that was taking it away is swallowed until
  // ReleaseHeldClick.
  virtual void HoldFocusAgainstClick() = 0;
  virtual void ReleaseHeldClick() = 0;

  // A character the field cannot hold was refused.
  virtual void Beep() = 0;
};
