// The Windows program's start-up up to its first painted main window, for
// startup_under_wine.py: the window is built exactly as app/win32/main.cpp
// builds it (both tables opened by the show handler before the window
// appears), and the first paint is reported instead of waiting for the
// user. A start-up box (a table or "ProfileDir" missing) would come before
// any paint, so a reported paint means both tables were open. The caller
// provides the tables (working folder and the prefix's "ProfileDir").

#include "app/win32/Win32ApplicationScope.h"
#include "app/win32/Win32MainWindow.h"
#include "bench/win32/FirstPaintMark.h"
#include "platform/vcl/ShowCommand.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Win32ApplicationScope application;
  Win32MainWindow window;
  bench::ReportFirstPaintAndQuit(window.Form().Handle());
  window.Form().ShowWithCommand(ShowCommand::kNormal);
  return win32ui::RunMessageLoop();
}
