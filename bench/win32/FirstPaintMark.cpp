#include "bench/win32/FirstPaintMark.h"

namespace bench {
namespace {

// One window per program is measured, so its previous procedure can live
// here.
WNDPROC previous_procedure = nullptr;
bool painted = false;

void WriteMark() {
  static const char kMark[] = "first_paint\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kMark, sizeof kMark - 1, &written, nullptr);
}

LRESULT CALLBACK MarkingProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CallWindowProcW(previous_procedure, window, message, wparam, lparam);
  if (message == WM_PAINT && !painted) {
    painted = true;
    // The children paint after their parent, each from its own WM_PAINT;
    // what the user first sees is the window with all of them.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    WriteMark();
    PostQuitMessage(0);
  }
  return result;
}

}  // namespace

void ReportFirstPaintAndQuit(HWND window) {
  previous_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MarkingProcedure)));
}

}  // namespace bench
