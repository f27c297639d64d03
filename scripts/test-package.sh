#!/usr/bin/env bash
# Proves the Debian package on a fresh machine: builds it, installs it in a
# copy of a clean Debian 12 root (debootstrap, minbase) with apt alone, and
# runs packaging/linux/install-and-check.sh there: the programs' libraries,
# pxtool, the menu entry and icons, and the installed program's window on
# the demo tables, photographed to build/package/installed-package.png, and
# as the menu starts it (installed-package-menu.png).
# Needs root (debootstrap, mounts, chroot) and the Debian mirror.
#
#   test-package.sh [--root DIR]
#
# DIR (default: fresh-root beside the repository) keeps the clean root
# between runs; it is made once and never changed. Each run works on a
# copy, DIR.lauf, which is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
clean_root="$(dirname "$repo")/fresh-root"
while (($#)); do
  case "$1" in
    --root) clean_root="$2"; shift 2 ;;
    *) echo "test-package.sh: unbekanntes Argument $1" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "test-package.sh: braucht root (debootstrap, chroot)" >&2; exit 1; }
mkdir -p "$(dirname "$clean_root")"
clean_root="$(cd "$(dirname "$clean_root")" && pwd)/$(basename "$clean_root")"
run_root="$clean_root.lauf"
archives="$clean_root.apt-archiv"
finished_marker="$clean_root/.frisch-angelegt"

scripts/setup.sh debootstrap
deb="$(bash scripts/package.sh | tail -n 1)"
echo "Paket: $deb"

# The clean root is made under a temporary name and renamed when debootstrap
# is through, so that a root cut short is never taken for a clean one.
if [ ! -e "$finished_marker" ]; then
  echo "Lege eine frische Debian-12-Wurzel an: $clean_root"
  rm -rf --one-file-system -- "$clean_root.entsteht" "$clean_root"
  debootstrap --variant=minbase bookworm "$clean_root.entsteht" http://deb.debian.org/debian \
    >"$clean_root.debootstrap.log"
  # The sources of a freshly installed Debian 12, not only the release.
  cat >"$clean_root.entsteht/etc/apt/sources.list" <<'SOURCES'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
  touch "$clean_root.entsteht/.frisch-angelegt"
  mv -- "$clean_root.entsteht" "$clean_root"
fi

mounted_under() {
  awk -v root="$1" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo
}
unmount_run_root() {
  local point
  # Deepest first; a mount left behind would make removing the copy reach
  # into the host's /dev, so removal is refused then.
  mounted_under "$run_root" | sort -r | while read -r point; do
    umount "$point" || umount --lazy "$point"
  done
  if [ -n "$(mounted_under "$run_root")" ]; then
    echo "test-package.sh: unter $run_root ist noch etwas eingehängt; nichts wird gelöscht" >&2
    return 1
  fi
}
remove_run_root() {
  unmount_run_root && rm -rf --one-file-system -- "$run_root"
}
remove_run_root
trap remove_run_root EXIT

echo "Kopiere die saubere Wurzel nach $run_root"
cp -a --reflink=auto -- "$clean_root" "$run_root"
mount -t proc proc "$run_root/proc"
mount -t sysfs sysfs "$run_root/sys"
# /dev with its submounts (pts, shm) as a slave, so that unmounting them in
# the copy never reaches the host's.
mount --rbind /dev "$run_root/dev"
mount --make-rslave "$run_root/dev"
# Downloaded .debs are kept between runs; which packages get installed is
# still decided afresh by apt in the clean copy.
mkdir -p "$archives/partial"
mount --bind "$archives" "$run_root/var/cache/apt/archives"
cp /etc/resolv.conf "$run_root/etc/resolv.conf"

test_dir="$run_root/tmp/paket-test"
mkdir -p "$test_dir"
cp -- "$deb" packaging/linux/install-and-check.sh "$test_dir/"
cp -r -- tools/demo "$test_dir/demo-tools"
chmod -R a+rX "$test_dir"
chroot "$run_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  bash /tmp/paket-test/install-and-check.sh "/tmp/paket-test/$(basename "$deb")" \
  /tmp/paket-test/demo-tools /tmp/paket-test/installed-package.png
cp -- "$test_dir"/installed-package*.png build/package/
echo
echo "Das Paket installiert und startet auf einer frischen Maschine."
echo "Bildschirmfotos: $repo/build/package/installed-package.png (Demo),"
echo "  $repo/build/package/installed-package-menu.png (wie aus dem Menü gestartet)"
