#!/usr/bin/env bash
# Sets everything up, then configures, builds and tests the ci preset
# (build/ci: Debug with the tests, warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset ci
