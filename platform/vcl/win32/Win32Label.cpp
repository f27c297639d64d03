/*
 * Wraps a system static control as a label that can size itself to its caption and carry a
 * tooltip. The window is created with an empty rectangle; Resize later turns the 96-DPI bounds
 * into pixels. SetCaption and ApplyDpi both end in Resize, which asks MeasureCaption for the size
 * when auto size is on, so the stored DPI and font must be current before it runs.
 */
#include "platform/vcl/win32/Win32Label.h"

#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {

Win32Label::Win32Label(Win32Form& form, const ControlDefinition& definition)
    : Win32Control(RECT{definition.left, definition.top, definition.left + definition.width,
                        definition.top + definition.height}),
      parent_(form.Handle()),
      caption_(definition.caption),
      auto_size_(definition.auto_size),
      word_wrap_(definition.word_wrap),
      show_hint_(definition.show_hint) {
  const bool word_wrap = word_wrap_;
  // SS_NOTIFY: a static control is transparent to the mouse otherwise, and
  // its tooltip would never see the pointer.
  const DWORD style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_NOTIFY |
                      (word_wrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
  Attach(CreateWindowExW(0, L"STATIC", Wide(caption_).c_str(), style, 0, 0, 0, 0, parent_,
                         nullptr, GetModuleHandleW(nullptr), nullptr));
  form.AddControl(this);
  // Runs after the window exists, because SetHint registers the window's handle as the tooltip's
  // tool.
  SetHint(std::string(definition.hint));
}

SIZE Win32Label::MeasureCaption() const {
  // An empty caption measures as one blank, so the label keeps a line's height.
  const std::wstring text = caption_.empty() ? std::wstring(L" ") : Wide(caption_);
  // The width matters only with word wrap: DT_CALCRECT then breaks lines at it and extends the
  // bottom, so three lines of 13 pixels give a height of 39. Without wrapping, the right edge
  // moves to the end of the text instead.
  RECT box{0, 0, Scaled(bounds96_.right - bounds96_.left, dpi_), 0};
  HDC context = GetDC(window_);
  // A context from GetDC starts with the system's default font, so measuring without this would
  // give the wrong size.
  HGDIOBJ old_font = SelectObject(context, font_);
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &box,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (word_wrap_ ? DT_WORDBREAK : 0));
  SelectObject(context, old_font);
  ReleaseDC(window_, context);
  // DT_CALCRECT may narrow or widen the box to fit the text, so a wrapping label returns its
  // defined width rather than box.right.
  return SIZE{word_wrap_ ? Scaled(bounds96_.right - bounds96_.left, dpi_) : box.right, box.bottom};
}

void Win32Label::Resize() {
  const SIZE size = auto_size_ ? MeasureCaption()
                               : SIZE{Scaled(bounds96_.right - bounds96_.left, dpi_),
                                      Scaled(bounds96_.bottom - bounds96_.top, dpi_)};
  SetWindowPos(window_, nullptr, Scaled(bounds96_.left, dpi_), Scaled(bounds96_.top, dpi_),
               size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32Label::ApplyDpi(UINT dpi, HFONT font) {
  dpi_ = dpi;
  font_ = font;
  // No redraw is requested here, since Resize invalidates the window anyway.
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  Resize();
}

void Win32Label::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetWindowTextW(window_, Wide(caption).c_str());
  Resize();
}

void Win32Label::SetHint(const std::string& hint) {
  hint_ = hint;
  hint_wide_ = Wide(hint);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tool is identified by the label's window handle, and the tooltip subclasses that window to
  // see the mouse, so no messages need relaying.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent_;
  tool.uId = reinterpret_cast<UINT_PTR>(window_);
  tool.lpszText = hint_wide_.data();
  if (hint_.empty() || !show_hint_) {
    // No hint, no tooltip (an empty one would still pop up as a dot).
    if (tooltip_ != nullptr) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  if (tooltip_ == nullptr) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  }
  // An emptied hint removes the tool but keeps the tooltip window, so the count tells whether to
  // add or update. The hints "A", "B", "", "C" lead to add, update, delete, add.
  if (SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0) == 0) {
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace win32ui
