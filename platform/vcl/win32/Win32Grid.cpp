/*
 * Draws a one-column data grid in a plain Win32 window and turns window messages into calls on a
 * GridController, which decides what a key, click, scroll or focus change means. The controller
 * answers through the view methods: ShowRows sets first_row_ and row_count_, which painting, hit
 * testing and the scroll bar read, and OpenEditor and CloseEditor show and hide an EDIT child over
 * the current cell. Both window procedures run inside Application->Guard; one leads to Dispatch,
 * the other to EditorMessage, which asks the controller before text changes. Row geometry follows
 * from dpi_ and text_height_, which ApplyDpi sets.
 */
#include "platform/vcl/win32/Win32Grid.h"

#include <algorithm>

#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {
namespace {

constexpr wchar_t kClassName[] = L"EtikettenimportGrid";
// Rows moved for one full notch of the mouse wheel.
constexpr int kWheelRows = 3;

// The static initialiser runs on the first call only, so the class is registered once however many
// grids are made. The procedure passed by a later call is not looked at.
void RegisterGridClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // Without this style the second press of a double click would come as another WM_LBUTTONDOWN;
    // OnPointer treats both messages alike.
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = nullptr;  // the grid paints every pixel itself
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

void FillColour(HDC context, const RECT& area, int colour) {
  FillRect(context, &area, GetSysColorBrush(colour));
}

// LineTo leaves out the end point: a line from x 0 to x 5 with a one-pixel pen covers pixels 0 to
// 4. Callers that need the last pixel pass one more.
void Line(HDC context, int x1, int y1, int x2, int y2) {
  MoveToEx(context, x1, y1, nullptr);
  LineTo(context, x2, y2);
}

// The high bit says the key is down; the low bit, the toggle state, is masked away. GetKeyState
// answers for the moment of the message being handled, not for the moment of the call.
bool Held(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

// The text a paste would insert.
std::string ClipboardText() {
  std::string text;
  // A clipboard that cannot be opened, or holds no text, gives an empty string.
  if (!OpenClipboard(nullptr)) return text;
  // The handle stays the clipboard's property: it is locked for the copy and unlocked, but not
  // freed.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = Utf8(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace

Win32Grid::Win32Grid(Win32Form& form, const ControlDefinition& definition)
    : Win32Control(RECT{definition.left, definition.top, definition.left + definition.width,
                        definition.top + definition.height}),
      form_(form),
      column_width96_(definition.column.width) {
  RegisterGridClass(&Win32Grid::Procedure);
  // The window starts without a size; AddControl places it later. WS_CLIPCHILDREN keeps Paint from
  // drawing over the open editor.
  Attach(CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0,
                         0, 0, form.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr));
  editor_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0,
                            window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  // The id 1 must match the one in the destructor's RemoveWindowSubclass. The pointer comes back
  // to EditorProcedure as self.
  SetWindowSubclass(editor_, &Win32Grid::EditorProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
  controller_ = std::make_unique<GridController>(*this, scheduler_);
  controller_->SetOptions(definition.column.options);
  controller_->SetColumn(std::string(definition.column.field_name),
                         std::string(definition.column.title), definition.column.width);
  // This comes last because placing the window sends WM_SIZE, and OnSurface then calls controller_
  // without a null check.
  form.AddControl(this);
}

Win32Grid::~Win32Grid() {
  // The rules go first: they may still tell the view about their data set.
  controller_.reset();
  // Child windows are destroyed with their parent, so the editor may be gone by now.
  if (IsWindow(editor_)) RemoveWindowSubclass(editor_, &Win32Grid::EditorProcedure, 1);
}

// Measures the font in the window's own device context, then lays out everything that depends on
// the row height again.
void Win32Grid::ApplyDpi(UINT dpi, HFONT font) {
  dpi_ = dpi;
  font_ = font;
  HDC context = GetDC(window_);
  HGDIOBJ old_font = SelectObject(context, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  SelectObject(context, old_font);
  ReleaseDC(window_, context);
  text_height_ = metrics.tmHeight;
  SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The font brings margins of its own; the editor's text must stand where
  // the cell's stood.
  SendMessageW(editor_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  // Placing the window can send WM_SIZE, whose handler counts visible rows from dpi_ and
  // text_height_. Both must therefore be set before this call.
  Win32Control::ApplyDpi(dpi, font);
  UpdateScrollBar();
  PlaceEditor();
}

// The last pixel is the line under the row and is not scaled. Text 13 pixels high at 96 dpi gives
// 13 + 3 + 1 = 17.
int Win32Grid::RowHeight() const { return text_height_ + Scaled(3, dpi_) + 1; }
int Win32Grid::IndicatorRight() const { return Scaled(kIndicatorWidth96, dpi_) + 1; }
// An exclusive edge: the added pixel is the column line, which Paint draws at ColumnRight() - 1.
int Win32Grid::ColumnRight() const { return IndicatorRight() + Scaled(column_width96_, dpi_) + 1; }

bool Win32Grid::IsShowing() const { return IsWindowVisible(window_) != FALSE; }

int Win32Grid::VisibleRowCount() const {
  RECT client{};
  GetClientRect(window_, &client);
  // Counts whole rows below the title: a client height of 200 with rows of 17 gives (200 - 17) /
  // 17 = 10. A window too low for any row still counts as one, so paging always moves.
  return std::max(1, static_cast<int>(client.bottom - RowHeight()) / RowHeight());
}

RECT Win32Grid::CellRect(int64_t row) const {
  // The title takes the first row's height, so with rows of 17 the row first_row_ + 2 starts at
  // 51. Nothing is clipped here: a row outside the window gets a rectangle outside the row area,
  // and first_row_ - 1 falls on the title.
  const int top = RowHeight() * (1 + static_cast<int>(row - first_row_));
  return RECT{IndicatorRight(), top, ColumnRight(), top + RowHeight()};
}

void Win32Grid::UpdateScrollBar() {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  // The scroll bar stays, as on the original, also while nothing scrolls.
  scroll.nMin = 0;
  // The range is inclusive, so it ends at the last row's index. Windows limits the position to
  // nMax - nPage + 1: 100 rows with 10 visible give nMax 99 and a last position of 90. The 64-bit
  // rows are capped to what the scroll bar can hold.
  scroll.nMax = static_cast<int>(std::min<int64_t>(std::max<int64_t>(row_count_ - 1, 0), INT32_MAX));
  scroll.nPage = static_cast<UINT>(VisibleRowCount());
  scroll.nPos = static_cast<int>(std::min<int64_t>(first_row_, INT32_MAX));
  SetScrollInfo(window_, SB_VERT, &scroll, TRUE);
}

void Win32Grid::ShowRows(int64_t first_row, int64_t row_count) {
  // Both values are stored first, since the scroll bar and the editor's place are computed from
  // them.
  first_row_ = first_row;
  row_count_ = row_count;
  UpdateScrollBar();
  PlaceEditor();
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Grid::RedrawRow(int64_t row) {
  RECT cell = CellRect(row);
  // Starts at the window's edge so that the row's indicator mark is redrawn with its cell.
  cell.left = 0;
  InvalidateRect(window_, &cell, FALSE);
}

void Win32Grid::RedrawIndicator() {
  RECT client{};
  GetClientRect(window_, &client);
  RECT column{0, RowHeight(), IndicatorRight(), client.bottom};
  InvalidateRect(window_, &column, FALSE);
}

void Win32Grid::PlaceEditor() {
  if (!editor_open_) return;
  // unique_ptr::reset clears the pointer before it deletes, so a view call made while the
  // controller is being destroyed finds controller_ null here.
  const int64_t row = controller_ ? controller_->CurrentRow() : first_row_;
  const RECT cell = CellRect(row);
  // Inside the cell's lines, with the cell's two pixels of text indent.
  MoveWindow(editor_, cell.left + Scaled(2, dpi_), cell.top + 1,
             cell.right - cell.left - Scaled(2, dpi_) - 2, cell.bottom - cell.top - 2, TRUE);
}

void Win32Grid::OpenEditor(const std::string& text, int max_length) {
  // The limit holds for what the user types or pastes, not for the text LoadEditor sets. Zero,
  // which a negative max_length also becomes, makes the edit control use its own largest limit.
  SendMessageW(editor_, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(max_length, 0)), 0);
  // Set before PlaceEditor, which does nothing while the editor counts as closed.
  editor_open_ = true;
  PlaceEditor();
  LoadEditor(text);
  ShowWindow(editor_, SW_SHOW);
  // The editor takes the focus only from the grid itself, so opening it does not pull the focus
  // out of another control.
  if (GetFocus() == window_) SetFocus(editor_);
}

void Win32Grid::CloseEditor() {
  if (!editor_open_) return;
  // Cleared before the focus goes back to the grid: OnFocus would otherwise hand it straight to
  // the editor again.
  editor_open_ = false;
  // Read before the editor is hidden, as hiding it may change the focus.
  const bool had_focus = GetFocus() == editor_;
  ShowWindow(editor_, SW_HIDE);
  if (had_focus) SetFocus(window_);
  InvalidateRect(window_, nullptr, FALSE);
}

// The modified flag is cleared after the text is set, so that it then stands for the user's
// changes alone. With everything selected, the next typed character replaces the old text.
void Win32Grid::LoadEditor(const std::string& text) {
  SetWindowTextW(editor_, Wide(text).c_str());
  SetEditorUnmodified();
  SelectAllInEditor();
}

std::string Win32Grid::EditorText() const {
  // One character more than the length, for the terminator GetWindowTextW writes. It returns the
  // count without the terminator, to which the string is then cut: "Abc" needs a buffer of 4 and
  // ends with 3.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(editor_)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      GetWindowTextW(editor_, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

bool Win32Grid::EditorModified() const { return SendMessageW(editor_, EM_GETMODIFY, 0, 0) != 0; }
void Win32Grid::SetEditorUnmodified() { SendMessageW(editor_, EM_SETMODIFY, FALSE, 0); }
void Win32Grid::SelectAllInEditor() { SendMessageW(editor_, EM_SETSEL, 0, -1); }

bool Win32Grid::HasFocusWithin() const {
  HWND focus = GetFocus();
  return focus != nullptr && (focus == window_ || focus == editor_);
}

bool Win32Grid::TakeFocusForClick() {
  if (!HasFocusWithin()) SetFocus(editor_open_ ? editor_ : window_);
  // SetFocus delivers the focus messages before it returns, and the control losing the focus may
  // take it back, as HoldFocusAgainstClick does. Hence the result is asked for again instead of
  // assumed.
  return HasFocusWithin();
}

// FocusNext expects the opposite flag, backwards.
void Win32Grid::FocusNextControl(bool forward) { form_.FocusNext(this, !forward); }

void Win32Grid::HoldFocusAgainstClick() {
  // Taking the focus back ends the press that took it away: a button loses
  // its capture with the focus and sends no click; a grid's press asks
  // TakeFocusForClick first and is not the grid's.
  holding_focus_ = true;
  SetFocus(editor_open_ ? editor_ : window_);
  ReleaseCapture();
}

void Win32Grid::ReleaseHeldClick() { holding_focus_ = false; }

void Win32Grid::Beep() { MessageBeep(MB_OK); }

// Keys without a meaning of their own for the grid become kOther. Character passes 0 to get just
// the modifiers.
GridKey Win32Grid::KeyOf(WPARAM virtual_key) {
  GridKey key;
  key.ctrl = Held(VK_CONTROL);
  key.shift = Held(VK_SHIFT);
  // The Windows keys count as Alt. AltGr shows up as Ctrl and Alt together, which Character relies
  // on.
  key.alt = Held(VK_MENU) || Held(VK_LWIN) || Held(VK_RWIN);
  switch (virtual_key) {
    case VK_UP: key.code = GridKeyCode::kUp; break;
    case VK_DOWN: key.code = GridKeyCode::kDown; break;
    case VK_TAB: key.code = GridKeyCode::kTab; break;
    case VK_PRIOR: key.code = GridKeyCode::kPageUp; break;
    case VK_NEXT: key.code = GridKeyCode::kPageDown; break;
    case VK_HOME: key.code = GridKeyCode::kHome; break;
    case VK_END: key.code = GridKeyCode::kEnd; break;
    case VK_INSERT: key.code = GridKeyCode::kInsert; break;
    case VK_DELETE: key.code = GridKeyCode::kDelete; break;
    case VK_F2: key.code = GridKeyCode::kF2; break;
    case VK_RETURN: key.code = GridKeyCode::kEnter; break;
    case VK_ESCAPE: key.code = GridKeyCode::kEscape; break;
    default: key.code = GridKeyCode::kOther; break;
  }
  return key;
}

void Win32Grid::Character(wchar_t character, LPARAM lparam) {
  // Tab, Enter and Esc were keys already (WM_KEYDOWN); a Ctrl chord types
  // nothing unless it is AltGr (Ctrl and Alt together).
  if (character == L'\t' || character == L'\r' || character == L'\n' || character == 0x1B) return;
  GridKey key = KeyOf(0);
  if (character == L'\b') {
    key.code = GridKeyCode::kBackspace;
  } else if (character < 0x20 || (key.ctrl && !key.alt)) {
    // Ctrl+A arrives as 0x01 and ends here. AltGr+Q on a German keyboard arrives as "@" with Ctrl
    // and Alt both held, and goes on as text.
    return;
  } else {
    key.types_text = true;
  }
  // Key runs before editor_open_ is tested because the controller can open the editor while
  // handling the key. The character is then sent on, so the keystroke that opened the editor is
  // not lost; it passes through EditorMessage like one typed there.
  if (controller_->Key(key) == GridKeyOutcome::kIntoEditor && editor_open_) {
    SendMessageW(editor_, WM_CHAR, character, lparam);
  }
}

void Win32Grid::Press(int x, int y) {
  if (y < RowHeight()) {
    controller_->ClickTitle();
    return;
  }
  const int64_t offset = (y - RowHeight()) / RowHeight();
  // With rows of 17 and first_row_ 20, a click at y 60 has offset (60 - 17) / 17 = 2 and hits row
  // 22. Below the last row the controller gets -1.
  const int64_t row = first_row_ + offset < row_count_ ? first_row_ + offset : -1;
  controller_->ClickRow(row, x >= IndicatorRight());
}

// Callers swallow the message when this is false. An empty string stands for a change that inserts
// nothing, such as deleting or undoing.
bool Win32Grid::EditorMayChange(const std::string& inserted) {
  return controller_->BeforeEditorChange(inserted);
}

bool Win32Grid::EditorWouldDelete(bool forward) const {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(editor_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // A selection is deleted in either direction. Otherwise start and end are both the caret: after
  // the last letter of "Abc", Delete has nothing to remove, Backspace has.
  if (start != end) return true;
  return forward ? end < static_cast<DWORD>(GetWindowTextLengthW(editor_)) : start > 0;
}

void Win32Grid::PaintMark(HDC context, const RECT& cell, IndicatorMark mark) const {
  if (mark == IndicatorMark::kNone) return;
  // Marks are drawn pixel by pixel around the middle of the cell, scaled by
  // whole pixels, so they look the same in every row.
  const int unit = std::max(1, Scaled(1, dpi_));
  const int cx = cell.left + (cell.right - cell.left - 1) / 2;
  const int cy = cell.top + (cell.bottom - cell.top - 1) / 2;
  HPEN pen = CreatePen(PS_SOLID, unit, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old_pen = SelectObject(context, pen);
  HGDIOBJ old_brush = SelectObject(context, GetSysColorBrush(COLOR_WINDOWTEXT));
  switch (mark) {
    case IndicatorMark::kBrowse: {
      const POINT triangle[] = {{cx - 2 * unit, cy - 4 * unit},
                                {cx + 2 * unit, cy},
                                {cx - 2 * unit, cy + 4 * unit}};
      Polygon(context, triangle, 3);
      break;
    }
    case IndicatorMark::kEdit:
      // The right end is one unit further out than the left because LineTo omits its end point.
      Line(context, cx - 2 * unit, cy - 5 * unit, cx + 3 * unit, cy - 5 * unit);
      Line(context, cx, cy - 4 * unit, cx, cy + 5 * unit);
      Line(context, cx - 2 * unit, cy + 5 * unit, cx + 3 * unit, cy + 5 * unit);
      break;
    case IndicatorMark::kInsert:
      Line(context, cx, cy - 3 * unit, cx, cy + 4 * unit);
      Line(context, cx - 3 * unit, cy - 2 * unit, cx + 4 * unit, cy + 2 * unit);
      Line(context, cx - 3 * unit, cy + 2 * unit, cx + 4 * unit, cy - 2 * unit);
      break;
    case IndicatorMark::kNone:
      break;
  }
  // A pen cannot be deleted while it is selected into a device context, so the old objects go back
  // first. The brush belongs to the system and is not deleted.
  SelectObject(context, old_brush);
  SelectObject(context, old_pen);
  DeleteObject(pen);
}

void Win32Grid::Paint(HDC context) {
  RECT client{};
  GetClientRect(window_, &client);
  const int row_height = RowHeight();
  const int indicator = IndicatorRight();
  const int column_right = ColumnRight();

  // The whole client area has to be filled here, since WM_ERASEBKGND is answered without erasing.
  FillColour(context, client, COLOR_WINDOW);
  HGDIOBJ old_font = SelectObject(context, font_);
  SetBkMode(context, TRANSPARENT);

  // The title row and the indicator column: raised cells in the button face.
  RECT corner{0, 0, indicator, row_height};
  FillColour(context, corner, COLOR_BTNFACE);
  DrawEdge(context, &corner, BDR_RAISEDINNER, BF_RECT);
  RECT title_cell{indicator, 0, column_right, row_height};
  FillColour(context, title_cell, COLOR_BTNFACE);
  DrawEdge(context, &title_cell, BDR_RAISEDINNER, BF_RECT);
  SetTextColor(context, GetSysColor(COLOR_BTNTEXT));
  RECT title_text{indicator + Scaled(2, dpi_), 0, column_right - Scaled(2, dpi_), row_height};
  const std::wstring title = Wide(controller_->Title());
  DrawTextW(context, title.c_str(), static_cast<int>(title.size()), &title_text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

  HPEN line_pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old_pen = SelectObject(context, line_pen);
  // One state of the table for all rows of the paint.
  const bool held = controller_->BeginPaint();
  const GridRowWindow& rows = controller_->Rows();
  const int64_t current = controller_->CurrentRow();
  // One row more than fits whole, for the row cut off at the bottom edge, but not past the last
  // one: 100 rows from first_row_ 95 with 10 visible give 5.
  const int shown = static_cast<int>(
      std::min<int64_t>(row_count_ - first_row_, VisibleRowCount() + 1));
  for (int r = 0; r < shown; ++r) {
    const int64_t row = first_row_ + r;
    const int top = row_height * (r + 1);
    RECT mark_cell{0, top, indicator, top + row_height};
    FillColour(context, mark_cell, COLOR_BTNFACE);
    DrawEdge(context, &mark_cell, BDR_RAISEDINNER, BF_RECT);
    PaintMark(context, mark_cell, controller_->IndicatorMarkOf(row));

    // Leaves out the bottom and right pixels, where the row and column lines go.
    RECT cell{indicator, top, column_right - 1, top + row_height - 1};
    // The editor does not cover its cell to the edges, so a highlight would show around it.
    const bool highlighted = !(editor_open_ && current == row) && controller_->IsHighlighted(row);
    FillColour(context, cell, highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetTextColor(context, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The controller's row window has a first row of its own, so the index is taken relative to
    // that. A row it does not hold is drawn without text.
    const int window_row = static_cast<int>(row - rows.FirstRow());
    const std::wstring text =
        window_row >= 0 && window_row < rows.Rows() ? Wide(rows.CellText(window_row)) : L"";
    RECT text_box{cell.left + Scaled(2, dpi_), cell.top, cell.right - Scaled(2, dpi_), cell.bottom};
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &text_box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The row line below the cell, the column line at its right.
    Line(context, indicator, top + row_height - 1, column_right, top + row_height - 1);
    Line(context, column_right - 1, top, column_right - 1, top + row_height);
  }
  // Gets back the value BeginPaint returned, after the last cell text has been read.
  controller_->EndPaint(held);
  SelectObject(context, old_pen);
  DeleteObject(line_pen);
  SelectObject(context, old_font);
}

LRESULT Win32Grid::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  // Each handler answers nullopt for a message it leaves alone, and the first real answer ends the
  // search. An answer of 0 is still an answer; only nullopt from all of them leads to
  // DefWindowProcW.
  for (const auto handler : {&Win32Grid::OnKeyboard, &Win32Grid::OnPointer,
                             &Win32Grid::OnScrollBar, &Win32Grid::OnFocus,
                             &Win32Grid::OnSurface}) {
    if (const std::optional<LRESULT> answer = (this->*handler)(message, wparam, lparam)) {
      return *answer;
    }
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

std::optional<LRESULT> Win32Grid::OnKeyboard(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Claims Tab, Enter, Esc and the arrows, which dialog-style keyboard handling would
      // otherwise use for moving between controls.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_KEYDOWN: {
      const GridKey key = KeyOf(wparam);
      if (key.code == GridKeyCode::kOther) return std::nullopt;  // characters come as WM_CHAR
      if (controller_->Key(key) != GridKeyOutcome::kIgnored) return 0;
      return std::nullopt;
    }
    case WM_CHAR:
      Character(static_cast<wchar_t>(wparam), lparam);
      return 0;
    default:
      return std::nullopt;
  }
}

std::optional<LRESULT> Win32Grid::OnPointer(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The casts to short keep the sign; a negative coordinate would otherwise turn into a large
      // positive one.
      Press(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_MOUSEWHEEL:
      // The division comes first, so whole notches count: a delta of 120 (away from the user) goes
      // 3 rows up, -240 goes 6 rows down. Only the lower end is held here, at 0.
      controller_->ScrollTo(std::max<int64_t>(
          0, first_row_ - GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * kWheelRows));
      return 0;
    default:
      return std::nullopt;
  }
}

std::optional<LRESULT> Win32Grid::OnScrollBar(UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_VSCROLL) return std::nullopt;
  // Requests without a target, such as the end of a scroll, move nothing but still count as
  // handled.
  if (const std::optional<int64_t> first = FirstRowAfter(LOWORD(wparam))) {
    controller_->ScrollTo(std::max<int64_t>(0, *first));
  }
  return 0;
}

// The result is not yet limited: a line up from the top gives -1, which OnScrollBar raises to 0,
// and SB_BOTTOM gives row_count_, one past the last row.
std::optional<int64_t> Win32Grid::FirstRowAfter(WORD request) const {
  switch (request) {
    case SB_LINEUP: return first_row_ - 1;
    case SB_LINEDOWN: return first_row_ + 1;
    case SB_PAGEUP: return first_row_ - VisibleRowCount();
    case SB_PAGEDOWN: return first_row_ + VisibleRowCount();
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message itself carries only 16 bits of the thumb's position; nTrackPos has all 32, so
      // tables beyond 65535 rows can be dragged through.
      SCROLLINFO scroll{};
      scroll.cbSize = sizeof scroll;
      scroll.fMask = SIF_ALL;
      GetScrollInfo(window_, SB_VERT, &scroll);
      return scroll.nTrackPos;
    }
    case SB_TOP: return 0;
    case SB_BOTTOM: return row_count_;
    default: return std::nullopt;
  }
}

std::optional<LRESULT> Win32Grid::OnFocus(UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_SETFOCUS:
      InvalidateRect(window_, nullptr, FALSE);
      // Focus coming back from the editor never left the grid, so it is not reported as entering.
      if (reinterpret_cast<HWND>(wparam) != editor_) controller_->FocusEntered();
      if (editor_open_) SetFocus(editor_);
      return 0;
    case WM_KILLFOCUS: {
      InvalidateRect(window_, nullptr, FALSE);
      HWND next = reinterpret_cast<HWND>(wparam);
      // Leaving means going to another control of the same form. Null (another program's window,
      // for instance) and windows outside the form, such as a message box, do not count.
      if (next != editor_ && next != nullptr && IsChild(form_.Handle(), next)) {
        controller_->FocusLeft();
      }
      return 0;
    }
    default:
      return std::nullopt;
  }
}

// The window's area: its size and what is drawn on it.
std::optional<LRESULT> Win32Grid::OnSurface(UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_SIZE:
      // The scroll bar's page size depends on the new height, whatever the controller then does
      // with the rows.
      UpdateScrollBar();
      controller_->Resized();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also marks the area as valid; without it the system would keep sending
      // WM_PAINT. WM_PRINTCLIENT brings its own device context and needs no such step.
      HDC context = BeginPaint(window_, &paint);
      Paint(context);
      EndPaint(window_, &paint);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

// Sees the editor's messages before the edit control does. Returning 0 swallows a message; break
// lets the control carry it out.
LRESULT Win32Grid::EditorMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DefSubclassProc(editor_, message, wparam, lparam);
    case WM_KEYDOWN: {
      const GridKey key = KeyOf(wparam);
      if (KeyBelongsToGrid(key)) {
        // The outcome does not matter here: a key that belongs to the grid is kept from the edit
        // control in any case.
        controller_->Key(key);
        return 0;
      }
      // Delete changes the text when there is something to delete.
      if (wparam == VK_DELETE && EditorWouldDelete(true) && !EditorMayChange("")) return 0;
      break;
    }
    case WM_CHAR: {
      const auto character = static_cast<wchar_t>(wparam);
      if (character == L'\t' || character == L'\r' || character == L'\n' || character == 0x1B) {
        return 0;  // keys of the grid, handled at WM_KEYDOWN
      }
      if (character >= 0x20) {
        if (!EditorMayChange(Utf8(std::wstring(1, character)))) return 0;
      } else if (character == L'\b' && EditorWouldDelete(false) && !EditorMayChange("")) {
        // Backspace is asked about here because the edit control acts on its character, whereas
        // Delete acts at WM_KEYDOWN. With nothing to delete the controller is not asked.
        return 0;
      }
      break;
    }
    case WM_PASTE:
      // The clipboard is read beforehand so that the controller can judge the text to be inserted.
      if (!EditorMayChange(ClipboardText())) return 0;
      break;
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
      if (!EditorMayChange("")) return 0;
      break;
    case WM_KILLFOCUS: {
      HWND next = reinterpret_cast<HWND>(wparam);
      // The same rule as in OnFocus; a move to the grid's own window, as in CloseEditor, is not
      // leaving. The message still goes on, since the edit control needs it to remove its caret.
      if (next != window_ && next != nullptr && IsChild(form_.Handle(), next)) {
        controller_->FocusLeft();
      }
      break;
    }
    default:
      break;
  }
  return DefSubclassProc(editor_, message, wparam, lparam);
}

LRESULT CALLBACK Win32Grid::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* grid = static_cast<Win32Grid*>(Win32Control::FromHandle(window));
  // Messages sent while CreateWindowExW is still running arrive before Attach has tied the grid to
  // its window.
  if (grid == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] {
    result = grid->Dispatch(message, wparam, lparam);
    handled = true;
  });
  // When an exception ended Dispatch early, handled is still false and the system's default answer
  // is used. For WM_PAINT that validates the area, so a failed paint is not requested again at
  // once.
  return handled ? result : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK Win32Grid::EditorProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  auto* grid = reinterpret_cast<Win32Grid*>(self);
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] {
    result = grid->EditorMessage(message, wparam, lparam);
    handled = true;
  });
  // The fallback is the next procedure in the subclass chain, so the edit control still processes
  // a message whose handling failed.
  return handled ? result : DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace win32ui
