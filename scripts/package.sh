#!/usr/bin/env bash
# Builds the Debian package of the program (the `package` preset: release
# build, no tests) and prints where it is; install it with
# apt install ./<package>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
log=build/package.log
if ! cmake --workflow --preset package >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
ls "$(pwd)"/build/package/etikettenimport_*.deb
