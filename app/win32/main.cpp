#include "app/win32/Win32MainWindow.h"
#include "app/win32/Win32Program.h"
#include "platform/vcl/win32/EventGuard.h"
#include "platform/vcl/win32/Win32PasswordPrompt.h"
#include "platform/vcl/win32/Win32Headers.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  win32ui::SetExceptionDisplay(&ShowDefaultException);
  win32ui::InstallWin32PasswordPrompt();
  int result = 0;
  {
    Win32MainWindow window(kApplicationTitle);
    window.ShowWithCommand(show_command);
    result = win32ui::RunMessageLoop();
  }
  return result;
}
