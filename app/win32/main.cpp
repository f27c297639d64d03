#include "app/win32/Win32MainWindow.h"
#include "platform/vcl/ShowCommand.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/Win32Headers.h"
#include "platform/vcl/win32/Win32MessageBoxService.h"
#include "platform/vcl/win32/Win32PasswordPrompt.h"

namespace {

// The show commands of a starting process that the window honours; any
// other starts it normal.
ShowCommand ShowCommandOf(int system_show_command) {
  switch (system_show_command) {
    case SW_SHOWMAXIMIZED:
      return ShowCommand::kMaximized;
    case SW_SHOWMINNOACTIVE:
      return ShowCommand::kMinNoActive;
    default:
      return ShowCommand::kNormal;
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  win32ui::Win32MessageBoxService message_box;
  Application->SetDefaultMessageBoxService(&message_box);
  // A drag or a pressed button must not stay captured behind the box.
  Application->BeforeExceptionDisplay = [] { ReleaseCapture(); };
  win32ui::InstallWin32PasswordPrompt();

  Application->Initialize();
  Application->Title = "Etikettenformat-Import Pelora 6.5";
  int result = 0;
  {
    Win32MainWindow window;
    window.Form().ShowWithCommand(ShowCommandOf(show_command));
    result = win32ui::RunMessageLoop();
  }
  Application->SetDefaultMessageBoxService(nullptr);
  return result;
}
