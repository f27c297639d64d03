#!/usr/bin/env bash
# Soak run, not part of CI: WORKERS processes insert, update and delete on one
# table for SECONDS seconds while one of them at a time is killed (SIGKILL) at
# random and started again. At the end every acknowledged post must be in the
# table, nothing else, and `pxtool check` must find nothing.
#
#   tests/soak/run_soak.sh [seconds=180] [workers=3] [preset=debug]
set -euo pipefail

SECONDS_TO_RUN=${1:-180}
WORKERS=${2:-3}
PRESET=${3:-debug}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD="$ROOT/build/$PRESET"

cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" --target paradox_engine pxtool >/dev/null
WORKER="$BUILD/tests/soak/soak_worker"
mkdir -p "$(dirname "$WORKER")"
g++ -std=c++20 -O1 -g -I"$ROOT" "$ROOT/tests/soak/SoakWorker.cpp" \
  "$BUILD/platform/paradox/libparadox_engine.a" -o "$WORKER"

WORK=$(mktemp -d /tmp/soak.XXXXXX)
TABLE="$WORK/soak.db"
"$WORKER" create "$TABLE"
echo "table: $TABLE"

declare -a PIDS
start_worker() {
  "$WORKER" work "$TABLE" "$1" "$WORK/worker$1.log" 2>>"$WORK/worker$1.err" &
  PIDS[$1]=$!
}
for ((w = 0; w < WORKERS; w++)); do start_worker "$w"; done

kills=0
restarts=0
failures=0
end=$((SECONDS + SECONDS_TO_RUN))
while ((SECONDS < end)); do
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 0.05 + (r % 150) / 100 }')"
  w=$((RANDOM % WORKERS))
  if kill -0 "${PIDS[$w]}" 2>/dev/null; then
    kill -KILL "${PIDS[$w]}"
    wait "${PIDS[$w]}" 2>/dev/null || true
    kills=$((kills + 1))
  else
    # It stopped by itself: that is a failure of the engine or the worker.
    wait "${PIDS[$w]}" 2>/dev/null || true
    failures=$((failures + 1))
    echo "worker $w had stopped by itself:"; tail -n 3 "$WORK/worker$w.err"
  fi
  start_worker "$w"
  restarts=$((restarts + 1))
done
for ((w = 0; w < WORKERS; w++)); do
  kill -KILL "${PIDS[$w]}" 2>/dev/null && kills=$((kills + 1)) || true
  wait "${PIDS[$w]}" 2>/dev/null || true
done

echo "workers $WORKERS, seconds $SECONDS_TO_RUN, kills $kills, restarts $restarts, stopped by themselves $failures"
status=0
"$WORKER" verify "$TABLE" "$WORK"/worker*.log || status=1
"$BUILD/tools/pxtool" check "$TABLE" || status=1
if ((status == 0 && failures == 0)); then
  echo "soak: passed"
  rm -rf "$WORK"
else
  echo "soak: FAILED, files kept in $WORK"
  exit 1
fi
