/*
 * Runs a top-level window: creation, scaling, first show, focus and closing. Messages enter at
 * Procedure, which finds the object in the window's user data and calls Dispatch under
 * Application->Guard; what Dispatch does not handle goes on to OnMessage. Sizes are kept at 96 dpi
 * and scaled afresh by ApplyDpi, so repeated DPI changes add up no rounding errors. A start
 * minimised leaves show_pending_ set, and the show handler then waits for the restore command.
 */
#include "platform/vcl/win32/Win32Form.h"

#include <algorithm>

#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {
namespace {

constexpr wchar_t kClassName[] = L"EtikettenimportForm";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                         WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

void RegisterFormClass() {
  // The static's initialiser runs once, so further forms reuse the registered class.
  static const bool registered = [] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;  // replaced when the window is created
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = kClassName;
    // The application icon; a program without one gets the system's.
    window_class.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXICON),
                                                       GetSystemMetrics(SM_CYICON), 0));
    window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                         GetSystemMetrics(SM_CXSMICON),
                                                         GetSystemMetrics(SM_CYSMICON), 0));
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// The form's font is given by its character height in pixels at 96 dpi.
HFONT CreateFormFont(const FormDefinition& form, UINT dpi) {
  // A negative height asks for the character height without the internal leading; a positive one
  // would mean the whole cell. A font_height of 11 at 144 dpi gives 16.5, rounded to -17.
  return CreateFontW(-Scaled(form.font_height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Wide(form.font_name).c_str());
}

}  // namespace

// The window is created hidden and with a provisional size, which ApplyDpi corrects once the real
// DPI and frame are known. The user data is set before the procedure is swapped, so the first
// message that reaches Procedure finds its form.
Win32Form::Win32Form(const FormDefinition& definition)
    : definition_(definition), client96_{definition.client_width, definition.client_height} {
  RegisterFormClass();
  window_ = CreateWindowExW(kExStyle, kClassName, Wide(definition.caption).c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, client96_.cx, client96_.cy, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Form::Procedure));
  ApplyDpi(GetDpiForWindow(window_));
}

Win32Form::~Win32Form() {
  if (window_ != nullptr && IsWindow(window_)) {
    // With the user data cleared, Procedure passes the messages of the destruction to
    // DefWindowProcW, so they neither reach this half-destroyed object nor post a quit message.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_ != nullptr) DeleteObject(font_);
}

SIZE Win32Form::OuterSize(UINT dpi) const {
  // The frame as it is, not as the style would have it at `dpi`: the system
  // draws the frame of the monitor the window is on.
  RECT outer{};
  RECT client{};
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  // Scaled client size plus the present frame. For a client width of 400 at 144 dpi, with the
  // window now 416 wide outside and 400 inside, that is 600 + 16 = 616.
  return SIZE{Scaled(client96_.cx, dpi) + (outer.right - outer.left) - client.right,
              Scaled(client96_.cy, dpi) + (outer.bottom - outer.top) - client.bottom};
}

void Win32Form::AddControl(Win32Control* control) {
  // The form keeps only the pointer and never deletes it, so the control must outlive its use
  // here.
  controls_.push_back(control);
  control->ApplyDpi(dpi_, font_);
}

void Win32Form::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT old_font = font_;
  font_ = CreateFormFont(definition_, dpi);
  const SIZE outer = OuterSize(dpi);
  RECT place{};
  GetWindowRect(window_, &place);
  SetWindowPos(window_, nullptr, place.left, place.top, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (Win32Control* control : controls_) control->ApplyDpi(dpi, font_);
  // The old font goes last, since the controls draw with it until they have been given the new
  // one.
  if (old_font != nullptr) DeleteObject(old_font);
}

void Win32Form::PlaceCentred() {
  // Centres only once, so a later show leaves the window where the user moved it.
  if (placed_ || definition_.position != poScreenCenter) return;
  placed_ = true;
  const SIZE outer = OuterSize(dpi_);
  const ScreenPoint at = CentredPosition(GetSystemMetrics(SM_CXSCREEN),
                                         GetSystemMetrics(SM_CYSCREEN), outer.cx, outer.cy);
  SetWindowPos(window_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::ShowWithCommand(ShowCommand command) {
  if (command == ShowCommand::kMinNoActive) {
    PlaceCentred();  // where the window comes up when it is restored
    show_pending_ = true;
    ShowWindow(window_, SW_SHOWMINNOACTIVE);
    return;
  }
  ShowSequence(command == ShowCommand::kMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void Win32Form::ShowSequence(int show_command) {
  // Cleared before the handler runs, so a restore command arriving while OnShow has a message box
  // open does not start the sequence again.
  show_pending_ = false;
  if (OnShow) Application->Guard(OnShow);
  PlaceCentred();
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
}

void Win32Form::FocusNext(const Win32Control* from, bool backwards) {
  const auto count = static_cast<ptrdiff_t>(tab_order_.size());
  if (count == 0) return;
  ptrdiff_t at = std::find(tab_order_.begin(), tab_order_.end(), from) - tab_order_.begin();
  // A control outside the tab order starts just beyond the end, so the first step lands on the
  // first entry going forwards and on the last going backwards.
  if (at == count) at = backwards ? 0 : count - 1;
  for (ptrdiff_t step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count: from 0
    // backwards among three, -1 becomes 2. The last step comes back to the starting control
    // itself.
    const ptrdiff_t next = ((at + (backwards ? -step : step)) % count + count) % count;
    if (tab_order_[static_cast<size_t>(next)]->TakesFocus()) {
      SetFocus(tab_order_[static_cast<size_t>(next)]->Handle());
      return;
    }
  }
}

void Win32Form::OnActivate(WPARAM wparam) {
  // A plain window (not a dialog) forgets its focused control when another
  // window, a message box for one, takes the activation: keep it and give it
  // back.
  if (LOWORD(wparam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window_, focus)) focus_before_deactivation_ = focus;
    return;
  }
  if (HIWORD(wparam) != 0) return;  // activated while minimised
  HWND target = focus_before_deactivation_;
  // The remembered control may have been destroyed or disabled in the meantime; ActiveControl then
  // takes the focus, as it does on the first activation.
  if (target == nullptr || !IsWindow(target) || !IsWindowEnabled(target)) {
    target = ActiveControl != nullptr ? ActiveControl->Handle() : nullptr;
  }
  if (target != nullptr) SetFocus(target);
}

LRESULT Win32Form::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT Win32Form::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      OnActivate(wparam);
      return 0;
    case WM_COMMAND:
      // Commands without a control window, such as those of a menu, fall through to OnMessage.
      if (Win32Control* control = Win32Control::FromHandle(reinterpret_cast<HWND>(lparam))) {
        control->Command(HIWORD(wparam));
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wparam itself, so they are masked off before
      // comparing.
      if ((wparam & 0xFFF0) == SC_RESTORE && show_pending_) {
        ShowSequence(SW_RESTORE);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // Only the position is taken from the suggestion. ApplyDpi keeps the position it finds and
      // works out the size itself, so the move has to come first.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      ApplyDpi(HIWORD(wparam));
      return 0;
    }
    case WM_CLOSE: {
      bool close = true;
      if (OnCloseQuery) {
        // Preset to false, so a query that ends in an exception leaves the window open.
        close = false;
        Application->Guard([&] { close = OnCloseQuery(); });
      }
      if (close) DestroyWindow(window_);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return OnMessage(message, wparam, lparam);
}

LRESULT CALLBACK Win32Form::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] {
    result = form->Dispatch(message, wparam, lparam);
    // Reached only when Dispatch returns normally; otherwise the system's default handling
    // supplies the result.
    handled = true;
  });
  return handled ? result : DefWindowProcW(window, message, wparam, lparam);
}

int RunMessageLoop() {
  MSG message;
  // The quit message posted on WM_DESTROY makes GetMessageW return 0, which ends the loop; its
  // wParam is the exit code.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace win32ui
