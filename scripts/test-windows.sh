#!/usr/bin/env bash
# Cross-builds everything below the window for 64-bit Windows (mingw-w64)
# and tests it under Wine: the test programs, pxtool.exe's dump of every
# corpus table against the Linux pxtool's, byte for byte. Wine runs in a
# temporary prefix that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
scripts/setup.sh g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64

cmake --preset windows >/dev/null
cmake --build --preset windows

workdir="$(mktemp -d)"
export WINEPREFIX="$workdir/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT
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
