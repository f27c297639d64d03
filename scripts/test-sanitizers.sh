#!/usr/bin/env bash
# Builds every test with AddressSanitizer (leaks included) and UBSan
# (build/asan-ubsan) and runs the whole suite again; any report fails its
# test. Run after scripts/test.sh, which sets the machine up.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan
ctest --preset asan-ubsan
