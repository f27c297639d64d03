#pragma once

// How a starting process asks its main window to be shown, numbered as
// Windows numbers its show commands. The names stay apart from Windows'
// own, which <windows.h> defines as macros.
enum class ShowCommand : int {
  kNormal = 1,       // shown normal and activated
  kMaximized = 3,    // shown maximised and activated
  kMinNoActive = 7,  // only minimised to the taskbar; the show sequence waits for a restore
};

// Where a window starts: where its form put it, or centred on the screen.
enum TPosition { poDesigned, poScreenCenter };

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Where poScreenCenter puts a window of outer size `outer_width` x
// `outer_height` on a screen of `screen_width` x `screen_height`: centred,
// divisions truncated, never negative.
ScreenPoint CentredPosition(int screen_width, int screen_height, int outer_width, int outer_height);
