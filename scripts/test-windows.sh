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

# The same table dumped by both builds must give the same bytes.
cmake --preset debug -DIMPORTER_BUILD_BENCH=OFF >/dev/null
cmake --build --preset debug --target pxtool
corpus="$repo/../shared/corpus"
if [ ! -d "$corpus" ]; then
  echo "Kein Korpus unter $corpus: der Vergleich der Ausgaben entfällt."
  exit 0
fi
linux_pxtool="$repo/build/debug/tools/pxtool"
windows_pxtool="$repo/build/windows/tools/pxtool.exe"
compared=0
differing=0
while IFS= read -r -d '' table; do
  dir="$(dirname "$table")"
  name="$(basename "$table")"
  for format in csv json; do
    linux_status=0
    windows_status=0
    (cd "$dir" && "$linux_pxtool" dump --format "$format" "$name") \
      >"$workdir/linux.out" 2>"$workdir/linux.err" || linux_status=$?
    (cd "$dir" && wine "$windows_pxtool" dump --format "$format" "$name") \
      >"$workdir/windows.out" 2>"$workdir/windows.err" || windows_status=$?
    compared=$((compared + 1))
    if [ "$linux_status" != "$windows_status" ] ||
       ! cmp -s "$workdir/linux.out" "$workdir/windows.out" ||
       ! cmp -s "$workdir/linux.err" "$workdir/windows.err"; then
      differing=$((differing + 1))
      echo "Verschieden ($format): $table (Linux $linux_status, Windows $windows_status)"
      diff <(cat "$workdir/linux.out" "$workdir/linux.err") \
           <(cat "$workdir/windows.out" "$workdir/windows.err") | head -5 || true
    fi
  done
done < <(find "$corpus" -type f -iname '*.db' -print0 | sort -z)
echo "pxtool dump: $compared Ausgaben verglichen, $differing verschieden."
[ "$differing" -eq 0 ]
