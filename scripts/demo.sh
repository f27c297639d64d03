#!/usr/bin/env bash
# Sets everything up, builds, creates the demo sandbox and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release -DIMPORTER_BUILD_TESTS=OFF
cmake --build --preset release --target pxtool
build/release/tools/pxtool --help
