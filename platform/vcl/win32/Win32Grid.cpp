#include "platform/vcl/win32/Win32Grid.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {
namespace {

constexpr wchar_t kClassName[] = L"EtikettenimportGrid";

void RegisterGridClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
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

}  // namespace

Win32Grid::Win32Grid(Win32Form& form, const ControlDefinition& definition)
    : Win32Control(RECT{definition.left, definition.top, definition.left + definition.width,
                        definition.top + definition.height}),
      title_(Wide(definition.column.title)),
      column_width96_(definition.column.width) {
  RegisterGridClass(&Win32Grid::Procedure);
  Attach(CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, 0, 0, 0, 0,
                         form.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr));
  form.AddControl(this);
}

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
  Win32Control::ApplyDpi(dpi, font);
  // The scroll bar stays, as on the original, also while nothing scrolls.
  SCROLLINFO scroll{sizeof scroll, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 1, 0, 0};
  SetScrollInfo(window_, SB_VERT, &scroll, TRUE);
}

int Win32Grid::RowHeight() const { return text_height_ + Scaled(3, dpi_) + 1; }

void Win32Grid::Paint(HDC context) {
  RECT client{};
  GetClientRect(window_, &client);
  const int row_height = RowHeight();
  const int indicator = Scaled(kIndicatorWidth96, dpi_) + 1;
  const int column_right = indicator + Scaled(column_width96_, dpi_) + 1;

  FillColour(context, client, COLOR_WINDOW);
  // Title row and indicator column: raised cells in the button face.
  RECT title_row{0, 0, client.right, row_height};
  FillColour(context, RECT{0, 0, column_right, row_height}, COLOR_BTNFACE);
  FillColour(context, RECT{0, row_height, indicator, client.bottom}, COLOR_BTNFACE);
  RECT corner{0, 0, indicator, row_height};
  DrawEdge(context, &corner, BDR_RAISEDINNER, BF_RECT);
  RECT title_cell{indicator, 0, column_right, row_height};
  DrawEdge(context, &title_cell, BDR_RAISEDINNER, BF_RECT);
  (void)title_row;

  HGDIOBJ old_font = SelectObject(context, font_);
  SetBkMode(context, TRANSPARENT);
  SetTextColor(context, GetSysColor(COLOR_BTNTEXT));
  RECT title_text{indicator + Scaled(2, dpi_), 0, column_right - Scaled(2, dpi_), row_height};
  DrawTextW(context, title_.c_str(), static_cast<int>(title_.size()), &title_text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(context, old_font);
}

LRESULT Win32Grid::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC context = BeginPaint(window_, &paint);
      Paint(context);
      EndPaint(window_, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

LRESULT CALLBACK Win32Grid::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* grid = static_cast<Win32Grid*>(Win32Control::FromHandle(window));
  if (grid == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] {
    result = grid->Dispatch(message, wparam, lparam);
    handled = true;
  });
  return handled ? result : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace win32ui
