#include "app/win32/Win32ApplicationScope.h"
#include "app/win32/Win32MainWindow.h"
#include "platform/vcl/ShowCommand.h"
#include "platform/vcl/win32/Win32Headers.h"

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
  Win32ApplicationScope application;
  Win32MainWindow window;
  window.Form().ShowWithCommand(ShowCommandOf(show_command));
  return win32ui::RunMessageLoop();
}
