#pragma once

#include <functional>
#include <string>

#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/win32/Win32Control.h"

namespace win32ui {

class Win32Form;

// A push button with a glyph left of its caption, the two centred together.
// The glyph bitmap holds two square images side by side, the first for the
// enabled button, the second for the disabled one; the colour of its
// bottom-left pixel is transparent. Space and Enter press the focused button;
// Tab and Shift+Tab go on along the form's tab order.
class Win32GlyphButton : public Win32Control {
 public:
  // The glyph is the bitmap resource the definition names.
  Win32GlyphButton(Win32Form& form, const ControlDefinition& definition);
  ~Win32GlyphButton() override;

  // Runs inside the event guard.
  std::function<void()> OnClick;

  void SetEnabled(bool enabled);
  bool Enabled() const { return IsWindowEnabled(window_) != FALSE; }

  void ApplyDpi(UINT dpi, HFONT font) override;
  void Command(WORD code) override;
  // The glyph's images for the button's states, at the current DPI.
  HIMAGELIST Images() const { return images_; }

 private:
  static LRESULT CALLBACK KeyProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self);
  // A key message the button handles itself; false leaves it to the system.
  bool Key(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  void BuildImages(UINT dpi);

  Win32Form& form_;
  std::wstring glyph_resource_;
  HIMAGELIST images_ = nullptr;
};

}  // namespace win32ui
