#!/usr/bin/env bash
# Starts the importer on the demo sandbox made by scripts/demo.sh. Without a
# display it runs on a virtual one and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
program="$repo/build/demo/app/etikettenimport"
export WINEPREFIX="$repo/demo/wineprefix"
cd "$repo/demo/program"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
echo "Kein Bildschirm gefunden: das Programm läuft auf einem virtuellen Bildschirm;"
echo "ein Bildschirmfoto kommt nach demo/screenshot.png."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  "$2" "$3" 3
  kill "$pid"' _ "$program" "$repo/build/demo/tools/screengrab" "$repo/demo/screenshot.png"
echo "Bildschirmfoto: demo/screenshot.png"
