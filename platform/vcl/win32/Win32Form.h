#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/ShowCommand.h"
#include "platform/vcl/win32/Win32Control.h"

namespace win32ui {

// The top-level window of a form definition: a single border (it cannot be
// resized by its edges, but maximises), minimise and maximise buttons, the
// application icon, the form's caption and font, and the form's client size
// at 96 dpi, scaled by the DPI of its monitor. It keeps the show sequence: the show handler runs while the
// window is still hidden (its message boxes come first), then the window is
// centred on the primary screen and shown; when activated, the focus goes to
// the control that had it last, at first to ActiveControl.
class Win32Form {
 public:
  explicit Win32Form(const FormDefinition& definition);
  virtual ~Win32Form();
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  HWND Handle() const { return window_; }
  UINT Dpi() const { return dpi_; }
  HFONT Font() const { return font_; }
  SIZE Client96() const { return client96_; }

  // Places a child (created with Handle() as its parent) for the window's
  // DPI; the form does not own it.
  void AddControl(Win32Control* control);
  // The order in which FocusNext walks the controls.
  void SetTabOrder(std::vector<Win32Control*> order) { tab_order_ = std::move(order); }
  // Gives the focus to the next (previous) control of the tab order after
  // `from` that takes it, wrapping round.
  void FocusNext(const Win32Control* from, bool backwards);

  std::function<void()> OnShow;
  // Asked when the window is to close; false keeps it open.
  std::function<bool()> OnCloseQuery;
  Win32Control* ActiveControl = nullptr;

  // Shows the window as a starting process's show command asks: normal,
  // maximised (SW_SHOWMAXIMIZED), or only as a taskbar entry
  // (SW_SHOWMINNOACTIVE), in which case the show sequence runs when the
  // user restores the window.
  void ShowWithCommand(ShowCommand command);
  // The outer size of the window for its client size at `dpi`.
  SIZE OuterSize(UINT dpi) const;

 protected:
  // Messages the form does not handle itself; the default passes them on.
  virtual LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void ShowSequence(int show_command);
  void PlaceCentred();
  void ApplyDpi(UINT dpi);
  void OnActivate(WPARAM wparam);

  HWND window_ = nullptr;
  const FormDefinition& definition_;
  SIZE client96_;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  std::vector<Win32Control*> controls_;
  std::vector<Win32Control*> tab_order_;
  HWND focus_before_deactivation_ = nullptr;
  bool show_pending_ = false;
  bool placed_ = false;
};

// Runs the thread's message loop until the quit message; returns its code.
int RunMessageLoop();

}  // namespace win32ui
