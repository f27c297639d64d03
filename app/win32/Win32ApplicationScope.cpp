/*
 * Registers the window's services with the global Application before Initialize, and withdraws the
 * message box at the end.
 */
#include "app/win32/Win32ApplicationScope.h"

#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/Win32Headers.h"
#include "platform/vcl/win32/Win32PasswordPrompt.h"

Win32ApplicationScope::Win32ApplicationScope() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  Application->SetDefaultMessageBoxService(&message_box_);
  // A drag or a pressed button must not stay captured behind the box.
  Application->BeforeExceptionDisplay = [] { ReleaseCapture(); };
  win32ui::InstallWin32PasswordPrompt();

  Application->Initialize();
  Application->Title = "Etikettenformat-Import Pelora 6.5";
}

Win32ApplicationScope::~Win32ApplicationScope() {
  // message_box_ is destroyed right after this body, so Application must let go of it first.
  Application->SetDefaultMessageBoxService(nullptr);
}
