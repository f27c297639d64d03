#pragma once

#include "platform/vcl/win32/Win32Headers.h"

namespace bench {

// Start-up measurement under Wine: once `window` has finished its first
// WM_PAINT, and the first paints of its children that were waiting for it,
// writes the line "first_paint" on stdout and ends the message loop. The
// launcher (startup_under_wine.py) takes its own clock when the line
// arrives, so both ends of the time are on one clock whatever Wine's clock
// inside the program is. Call it before the window is shown.
void ReportFirstPaintAndQuit(HWND window);

}  // namespace bench
