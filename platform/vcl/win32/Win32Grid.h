#pragma once

#include <string>

#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/win32/Win32Control.h"

namespace win32ui {

class Win32Form;

// The grid's window: a custom-drawn control (a ListView would bring its own
// selection, focus rectangle and row height) with a title row, an indicator
// column and one text column, inside a sunken border with a vertical scroll
// bar. It keeps Tab and every other key for itself.
class Win32Grid : public Win32Control {
 public:
  static constexpr int kIndicatorWidth96 = 11;

  Win32Grid(Win32Form& form, const ControlDefinition& definition);

  void ApplyDpi(UINT dpi, HFONT font) override;
  // Title row and data rows share one height: the text's plus three pixels
  // and the row line.
  int RowHeight() const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC context);

  std::wstring title_;
  int column_width96_;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  int text_height_ = 13;
};

}  // namespace win32ui
