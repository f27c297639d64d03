#!/usr/bin/env bash
# Cross-builds everything for 64-bit Windows (mingw-w64), the program with
# its native Win32 window included, and tests it under Wine: the test
# programs, pxtool.exe's dump of every corpus table against the Linux
# pxtool's, byte for byte. Wine runs in a temporary prefix that is removed
# afterwards, its windows on a virtual X display of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
scripts/setup.sh g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine

cmake --preset windows >/dev/null
cmake --build --preset windows

workdir="$(mktemp -d)"
export WINEPREFIX="$workdir/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
x_pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT
# The window's tests show real windows and boxes: a virtual screen large
# enough for the window at 168 dpi, and a window manager (Wine waits for one
# to take a closed window off the screen, two seconds without). Both come
# before Wine's first program, whose desktop process keeps the display.
# -noreset: the server would otherwise start afresh each time its last client
# leaves and turn away whoever connects meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" >/dev/null 2>&1 &
x_pids+=($!)
while [ ! -s "$workdir/display" ]; do sleep 0.1; done
export DISPLAY=":$(head -n 1 "$workdir/display")"
# openbox names itself on the root window as it begins to start, and a
# window mapped before it has finished is never mapped at all; it runs the
# --startup command once it has.
openbox --startup "touch $workdir/openbox-started" >/dev/null 2>&1 &
x_pids+=($!)
for _ in $(seq 300); do
  [ -e "$workdir/openbox-started" ] && break
  sleep 0.1
done
[ -e "$workdir/openbox-started" ] || { echo "openbox ist nicht gestartet." >&2; exit 1; }

# One server for every Wine program of the run, started before the prefix
# is made and kept until the end, so that no program waits for a new one.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init >/dev/null 2>&1

ctest --preset windows

# The same table dumped by both builds must give the same bytes, the same
# messages and the same exit status: the Linux pxtool (the one CI built
# already) against pxtool.exe's dump command under Wine, which dump_many.exe
# runs over every table in one process (a start of a program under Wine
# costs a second), and a few pxtool.exe runs of their own.
cmake --preset ci >/dev/null
cmake --build --preset ci --target pxtool
corpus="$repo/../shared/corpus"
if [ ! -d "$corpus" ]; then
  echo "Kein Korpus unter $corpus: der Vergleich der Ausgaben entfällt."
  exit 0
fi
linux_pxtool="$repo/build/ci/tools/pxtool"
windows_pxtool="$repo/build/windows/tools/pxtool.exe"
dump_many="$repo/build/windows/tests/tools/dump_many.exe"
# Wine shows the host's root as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
mkdir -p "$workdir/linux" "$workdir/windows"
list="$workdir/dumps.txt"
tables=()
while IFS= read -r -d '' table; do tables+=("$table"); done \
  < <(find "$corpus" -type f -iname '*.db' -print0 | sort -z)
for i in "${!tables[@]}"; do
  for format in csv json; do
    printf '%s\t%s\t%s\t%s\n' "$(windows_path "$(dirname "${tables[$i]}")")" \
      "$(basename "${tables[$i]}")" "$format" "$(windows_path "$workdir/windows/$i.$format")"
  done
done >"$list"
# Both sides at once: the Windows dumps in the background.
wine "$dump_many" "$(windows_path "$list")" &
windows_dumps=$!
for i in "${!tables[@]}"; do
  for format in csv json; do
    run="$i.$format"
    status=0
    (cd "$(dirname "${tables[$i]}")" &&
     "$linux_pxtool" dump --format "$format" "$(basename "${tables[$i]}")") \
      >"$workdir/linux/$run.out" 2>"$workdir/linux/$run.err" || status=$?
    echo "$status" >"$workdir/linux/$run.status"
  done
done
wait "$windows_dumps"
# pxtool.exe itself on the first table in both formats and on the first
# table it refuses: its command line, its streams and its exit status.
own_runs=("0.csv" "0.json")
for i in "${!tables[@]}"; do
  if [ "$(cat "$workdir/linux/$i.csv.status")" != 0 ]; then own_runs+=("$i.csv"); break; fi
done
for run in "${own_runs[@]}"; do
  i="${run%%.*}"
  status=0
  (cd "$(dirname "${tables[$i]}")" &&
   wine "$windows_pxtool" dump --format "${run#*.}" "$(basename "${tables[$i]}")") \
    >"$workdir/windows/$run.exe.out" 2>"$workdir/windows/$run.exe.err" || status=$?
  echo "$status" >"$workdir/windows/$run.exe.status"
done
compared=0
differing=0
compare() {  # RUN WINDOWS_OUTPUT
  local run="$1" windows="$2"
  compared=$((compared + 1))
  if ! cmp -s "$workdir/linux/$run.status" "$windows.status" ||
     ! cmp -s "$workdir/linux/$run.out" "$windows.out" ||
     ! cmp -s "$workdir/linux/$run.err" "$windows.err"; then
    differing=$((differing + 1))
    echo "Verschieden: ${tables[${run%%.*}]} ${run#*.}: Linux $(cat "$workdir/linux/$run.status")," \
         "Windows $(cat "$windows.status" 2>/dev/null || echo fehlt) (${windows##*/})"
    diff <(cat "$workdir/linux/$run.out" "$workdir/linux/$run.err") \
         <(cat "$windows.out" "$windows.err" 2>/dev/null) | head -5 || true
  fi
}
for i in "${!tables[@]}"; do
  for format in csv json; do compare "$i.$format" "$workdir/windows/$i.$format"; done
done
for run in "${own_runs[@]}"; do compare "$run" "$workdir/windows/$run.exe"; done
echo "pxtool dump: $compared Ausgaben verglichen (${#tables[@]} Tabellen)," \
     "$differing verschieden."
[ "$differing" -eq 0 ]
