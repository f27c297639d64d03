#!/usr/bin/env bash
# Installs every Debian package the build, the demo and the tests need, and
# any further packages named as arguments (the Windows build's). Idempotent:
# packages already present are left alone.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev fonts-liberation2
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  pxlib-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth python3
  openbox xdotool x11-utils
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
