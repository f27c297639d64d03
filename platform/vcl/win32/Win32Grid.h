#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <memory>
#include <optional>

#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/GridController.h"
#include "platform/vcl/GridKey.h"
#include "platform/vcl/GridView.h"
#include "platform/vcl/IndicatorMark.h"
#include "platform/vcl/win32/Win32Control.h"
#include "platform/vcl/win32/Win32Scheduler.h"

namespace win32ui {

class Win32Form;

// The grid's window: a custom-drawn control (a ListView would bring its own
// selection, focus rectangle and row height) with a title row, an indicator
// column and one text column, inside a sunken border with a vertical scroll
// bar, and an edit control laid over the current cell as its cell editor.
//
// It draws and forwards, nothing else: what a key, a click, a scroll, a
// change of the editor's text or of the focus does is decided by the window
// core's GridController, which reaches the widget only through GridView.
// Rows are display rows. Every message is handled inside the application's
// guard.
class Win32Grid : public Win32Control, public GridView {
 public:
  static constexpr int kIndicatorWidth96 = 11;

  Win32Grid(Win32Form& form, const ControlDefinition& definition);
  ~Win32Grid() override;

  // The grid's rules; the program sets its data source there.
  GridController& Controller() { return *controller_; }

  void ApplyDpi(UINT dpi, HFONT font) override;
  // Title row and data rows share one height: the text's plus three pixels
  // and the row line.
  int RowHeight() const;
  HWND Editor() const { return editor_; }
  int64_t FirstRow() const { return first_row_; }

  // GridView.
  int VisibleRowCount() const override;
  bool IsShowing() const override;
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

  // The key the system reported, as the grid's rules see it; kOther with
  // types_text false for keys that come as characters (WM_CHAR) instead.
  static GridKey KeyOf(WPARAM virtual_key);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK EditorProcedure(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam, UINT_PTR id, DWORD_PTR self);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  // One handler per kind of message: each answers what the window procedure
  // returns for a message of its kind, or nothing to leave the message to
  // DefWindowProc.
  std::optional<LRESULT> OnKeyboard(UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnPointer(UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnScrollBar(UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnFocus(UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> OnSurface(UINT message, WPARAM wparam, LPARAM lparam);
  // The first row shown after the scroll bar's `request` (SB_…); none for
  // a request that does not move it.
  std::optional<int64_t> FirstRowAfter(WORD request) const;
  LRESULT EditorMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC context);
  void PaintMark(HDC context, const RECT& cell, IndicatorMark mark) const;
  void PlaceEditor();
  void UpdateScrollBar();
  void Press(int x, int y);
  void Character(wchar_t character, LPARAM lparam);
  // The editor asks the rules before a change that inserts `inserted`.
  bool EditorMayChange(const std::string& inserted);
  // Whether Delete (forward) or Backspace would remove anything.
  bool EditorWouldDelete(bool forward) const;
  RECT CellRect(int64_t row) const;
  int IndicatorRight() const;
  int ColumnRight() const;

  Win32Form& form_;
  int column_width96_;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  int text_height_ = 13;
  HWND editor_ = nullptr;
  bool editor_open_ = false;
  bool holding_focus_ = false;
  int64_t first_row_ = 0;
  int64_t row_count_ = 0;
  Win32Scheduler scheduler_;
  std::unique_ptr<GridController> controller_;
};

}  // namespace win32ui
