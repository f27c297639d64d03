#!/usr/bin/env bash
# Sets everything up, builds, creates the demo sandbox (a 6.0 table in a
# program folder, a 6.5 table in a profile folder, a Wine registry pointing
# at it) and starts the importer on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset demo >/dev/null
cmake --build --preset demo
tools/demo/make_sandbox.sh --pxtool build/demo/tools/pxtool demo
scripts/run-demo.sh
