/*
 * Wraps the system BUTTON window and adds a glyph sized for the DPI, guarded clicks and its own
 * handling of Enter and Tab. The constructor creates the window, subclasses it and then adds it to
 * the form; each ApplyDpi builds a new image list from the bitmap resource. Key messages reach
 * KeyProcedure before the system's handler, and Enter becomes BM_CLICK, so it raises the same
 * BN_CLICKED as the mouse.
 */
#include "platform/vcl/win32/Win32GlyphButton.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {
namespace {

// A button image list is indexed by the button's state: normal, hot,
// pressed, disabled, default, stylus-hot.
constexpr int kStateImages = 6;
constexpr int kDisabledState = 3;
constexpr int kSpacing96 = 4;  // between glyph and caption

}  // namespace

Win32GlyphButton::Win32GlyphButton(Win32Form& form, const ControlDefinition& definition)
    : Win32Control(RECT{definition.left, definition.top, definition.left + definition.width,
                        definition.top + definition.height}),
      form_(form),
      glyph_resource_(Wide(definition.glyph)) {
  Attach(CreateWindowExW(0, L"BUTTON", Wide(definition.caption).c_str(),
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                         form.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr));
  SetWindowSubclass(window_, &Win32GlyphButton::KeyProcedure, 1,
                    reinterpret_cast<DWORD_PTR>(this));
  SetEnabled(definition.enabled);
  form.AddControl(this);
}

Win32GlyphButton::~Win32GlyphButton() {
  // The window may already be gone with its parent. While it lives, the subclass holds a raw
  // pointer to this object and must be removed before the object ends.
  if (IsWindow(window_)) RemoveWindowSubclass(window_, &Win32GlyphButton::KeyProcedure, 1);
  if (images_ != nullptr) ImageList_Destroy(images_);
}

void Win32GlyphButton::SetEnabled(bool enabled) { EnableWindow(window_, enabled ? TRUE : FALSE); }

// Each image is a square as high as the strip: 32x16 gives side 16 and two images, while 40x16
// does not divide evenly and counts as one. Without a resource name or a loadable bitmap the
// button keeps the images it has.
void Win32GlyphButton::BuildImages(UINT dpi) {
  if (glyph_resource_.empty()) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto* strip = static_cast<HBITMAP>(
      LoadImageW(instance, glyph_resource_.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (strip == nullptr) return;
  BITMAP info{};
  GetObjectW(strip, sizeof info, &info);
  const int side = info.bmHeight;
  const int count = side > 0 && info.bmWidth % side == 0 ? info.bmWidth / side : 1;
  const int shown = Scaled(side, dpi);

  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen);
  HDC target = CreateCompatibleDC(screen);
  HGDIOBJ old_source = SelectObject(source, strip);
  // Read from the unscaled strip. COLORONCOLOR blends no pixels, so this exact colour survives the
  // scaling and ImageList_AddMasked can still match it.
  const COLORREF transparent = GetPixel(source, 0, info.bmHeight - 1);
  HIMAGELIST images = ImageList_Create(shown, shown, ILC_COLOR24 | ILC_MASK, kStateImages, 0);
  SetStretchBltMode(target, COLORONCOLOR);  // whole pixels: the glyph stays crisp
  for (int state = 0; state < kStateImages; ++state) {
    // The disabled state takes the second image if there is one; the other five states share the
    // first.
    const int image = state == kDisabledState && count > 1 ? 1 : 0;
    HBITMAP scaled = CreateCompatibleBitmap(screen, shown, shown);
    HGDIOBJ old_target = SelectObject(target, scaled);
    StretchBlt(target, 0, 0, shown, shown, source, image * side, 0, side, side, SRCCOPY);
    // The bitmap must leave the DC before the image list reads it and before DeleteObject, which
    // fails on a selected bitmap. The list keeps its own copy of the pixels.
    SelectObject(target, old_target);
    ImageList_AddMasked(images, scaled, transparent);
    DeleteObject(scaled);
  }
  SelectObject(source, old_source);
  DeleteDC(source);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  DeleteObject(strip);

  BUTTON_IMAGELIST list{};
  list.himl = images;
  list.margin = RECT{0, 0, Scaled(kSpacing96, dpi), 0};
  list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
  SendMessageW(window_, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
  // The old list is freed only after the button has the new one; the button control never frees a
  // list it was given.
  if (images_ != nullptr) ImageList_Destroy(images_);
  images_ = images;
}

void Win32GlyphButton::ApplyDpi(UINT dpi, HFONT font) {
  Win32Control::ApplyDpi(dpi, font);
  BuildImages(dpi);
}

void Win32GlyphButton::Command(WORD code) {
  // A disabled button can still be sent a click (BM_CLICK); it takes none.
  if (code == BN_CLICKED && Enabled() && OnClick) Application->Guard(OnClick);
}

LRESULT CALLBACK Win32GlyphButton::KeyProcedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  auto* button = reinterpret_cast<Win32GlyphButton*>(self);
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] { handled = button->Key(message, wparam, lparam, &result); });
  // If Guard returns without Key having finished, handled is still false and the system's handler
  // gets the message.
  return handled ? result : DefSubclassProc(window, message, wparam, lparam);
}

bool Win32GlyphButton::Key(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_GETDLGCODE:
      *result = DLGC_WANTALLKEYS | DefSubclassProc(window_, message, wparam, lparam);
      return true;
    case WM_KEYDOWN:
      if (wparam == VK_RETURN) {
        // Sent rather than posted, so the click has been dealt with before the key message
        // returns.
        SendMessageW(window_, BM_CLICK, 0, 0);
        return true;
      }
      if (wparam == VK_TAB) {
        form_.FocusNext(this, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
      }
      return false;
    case WM_CHAR:
      // No beep for the keys handled above.
      return wparam == L'\r' || wparam == L'\t';
    default:
      return false;
  }
}

}  // namespace win32ui
