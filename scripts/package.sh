#!/usr/bin/env bash
# Builds the Debian package of the program (release build, no tests) and
# prints where it is; install it with apt install ./<package>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release -DIMPORTER_BUILD_TESTS=OFF -DIMPORTER_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release --target etikettenimport pxtool
(cd build/release && cpack -G DEB >/dev/null)
ls "$(pwd)"/build/release/etikettenimport_*.deb
