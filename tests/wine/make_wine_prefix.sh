#!/usr/bin/env bash
# Makes the one real Wine prefix the Wine tests share, as a user's looks with
# the label application in it: made by wineboot, the 6.0 table in the program
# folder, the 6.5 table in the profile folder (in capitals), and "ProfileDir"
# written by Wine's own reg, in another letter case than the folders and with
# an umlaut.
#
#   make_wine_prefix.sh PREFIX PXTOOL MAKE_SANDBOX
#
# Exits 77 (skipped) when Wine is not installed. Takes about 15 s.
set -euo pipefail
prefix="$1" pxtool="$2" make_sandbox="$3"
command -v wine >/dev/null && command -v wineboot >/dev/null && command -v wineserver >/dev/null ||
  { echo "Wine fehlt"; exit 77; }

rm -rf -- "$prefix" "$prefix.home" "$prefix.sandbox"
mkdir -p "$prefix.home"
export WINEPREFIX="$prefix" HOME="$prefix.home" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot --init

bash "$make_sandbox" --pxtool "$pxtool" "$prefix.sandbox" >/dev/null
program="$prefix/drive_c/Program Files/Tandrel-Software/Pelora"
profile="$prefix/drive_c/users/Jürgen/AppData/Roaming/Tandrel-Software/Pelora"
mkdir -p "$program" "$profile"
cp "$prefix.sandbox/program/"* "$program/"
cp "$prefix.sandbox/profile/"* "$profile/"
rm -rf -- "$prefix.sandbox"

wine reg add 'HKCU\Software\Tandrel-Software\PELORA' /v ProfileDir /t REG_SZ \
  /d 'C:\users\JÜRGEN\AppData\Roaming\TANDREL-SOFTWARE\PELORA\' /f >/dev/null
# Until the server ends, the value is only in its memory.
wineserver -w
grep -q ProfileDir "$prefix/user.reg"
