#pragma once

#include <string>

#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/win32/Win32Control.h"

namespace win32ui {

class Win32Form;

// A label with the platform's AutoSize: without WordWrap it takes the width
// and height of its caption in the form's font; with WordWrap it keeps its
// width and takes the height of the wrapped text. With ShowHint on, its hint,
// while not empty, shows as a tooltip when the mouse rests on it.
class Win32Label : public Win32Control {
 public:
  Win32Label(Win32Form& form, const ControlDefinition& definition);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // The tooltip window; null until the label first had a hint.
  HWND Tooltip() const { return tooltip_; }

  void ApplyDpi(UINT dpi, HFONT font) override;

 private:
  // The size the caption needs at the current DPI, in screen pixels.
  SIZE MeasureCaption() const;
  void Resize();

  HWND parent_;
  std::string caption_;
  std::string hint_;
  std::wstring hint_wide_;
  bool auto_size_;
  bool word_wrap_;
  bool show_hint_;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HWND tooltip_ = nullptr;
};

}  // namespace win32ui
