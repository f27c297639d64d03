#!/usr/bin/env bash
# Sets everything up, builds, creates the demo sandbox and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release -DIMPORTER_BUILD_TESTS=OFF
cmake --build --preset release --target pxtool
tools/demo/make_sandbox.sh --pxtool build/release/tools/pxtool demo
# Until the window exists, the two tables are shown as CSV.
for table in demo/program/userlabels.db demo/profile/userlabels2.db; do
  echo
  echo "== $table"
  build/release/tools/pxtool dump --format csv "$table"
done
