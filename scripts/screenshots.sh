#!/usr/bin/env bash
# Takes the screenshots of docs/screenshots/start-*.png: the program started
# on the demo sandbox in each outcome of the start-up, with its message boxes
# answered one by one. A development aid: needs the demo build and sandbox
# (scripts/demo.sh) and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
program="$repo/build/demo/app/etikettenimport"
grab="$repo/build/demo/tools/screengrab"
out="$repo/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shot NAME PROGRAM_DIR WINEPREFIX BOXES: starts the program, photographs every
# box as it comes (NAME-box1.png ...), answers it with Enter, then the window.
shot() {
  local name="$1" dir="$2" prefix="$3" boxes="$4"
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    cd "$2" && WINEPREFIX="$3" "$1" & pid=$!
    sleep 2
    for i in $(seq 1 "$4"); do
      "$5" "$6/$7-box$i.png"
      xdotool key Return; sleep 1
    done
    "$5" "$6/$7.png"
    kill "$pid"' _ "$program" "$dir" "$prefix" "$boxes" "$grab" "$out" "$name"
}

shot start-ok "$repo/demo/program" "$repo/demo/wineprefix" 0
mkdir -p "$work/empty"
shot start-no-source "$work/empty" "$repo/demo/wineprefix" 2
mkdir -p "$work/prefix"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n' \
  > "$work/prefix/user.reg"
shot start-no-profile "$repo/demo/program" "$work/prefix" 1
