#!/usr/bin/env bash
# Runs the tests that need the real Wine (label "wine": a prefix made by
# wineboot, the profile lookup with and without a running Wine server, the
# menu's launcher) in the build of scripts/test.sh, after installing Wine.
# scripts/test.sh runs them too where Wine is installed already; on a fresh
# machine it is not yet, and they skip there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh wine wine64 fonts-wine
ctest --preset ci -L wine --no-tests=error
