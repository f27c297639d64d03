#!/usr/bin/env bash
# The Windows program and its installer as a user meets them, under Wine:
# the window on a virtual screen (Xvfb, openbox), driven with xdotool, in a
# new Wine prefix whose "ProfileDir" is written with `wine reg`; then the
# installer installed and uninstalled silently and the program started from
# its Start-menu shortcut (tests/app/realwindow/windows_window_test.py).
# Every table is checked and dumped with the Linux pxtool afterwards.
# Builds only what scripts/test-windows.sh has not built already: the
# installer. Screenshots land in build/windows/window-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
scripts/setup.sh g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine nsis \
  x11-xkb-utils imagemagick

cmake --preset windows >/dev/null
cmake --build --preset windows --target windows_installer
cmake --preset ci >/dev/null
cmake --build --preset ci --target pxtool

workdir="$(mktemp -d)"
export WINEPREFIX="$workdir/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko questions, and no menu entries or icons for the installed
# shortcut in the host's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine takes the registry values' and paths' umlauts from a UTF-8 locale.
export LANG=C.UTF-8
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT
# The test makes the prefix on its screen and starts one server for every
# Wine program of the run.

rm -rf build/windows/window-shots
PROGRAM="$repo/build/windows/installer/etikettenimport.exe" \
INSTALLER="$repo/build/windows/etikettenimport-installation.exe" \
PXTOOL="$repo/build/ci/tools/pxtool" \
MAKE_SANDBOX="$repo/tools/demo/make_sandbox.sh" \
SCREENSHOT_DIR="$repo/build/windows/window-shots" \
  python3 tests/app/realwindow/windows_window_test.py -v
