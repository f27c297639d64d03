#!/usr/bin/env bash
# Sets everything up, builds the debug preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset debug -DIMPORTER_BUILD_BENCH=OFF
cmake --build --preset debug
ctest --preset debug
