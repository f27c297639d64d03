#!/usr/bin/env bash
# Installs the package on a fresh Debian 12 machine and checks it as a user
# would meet it. Runs as root on that machine (scripts/test-package.sh runs
# it in a fresh chroot):
#
#   install-and-check.sh PACKAGE.deb DEMO_TOOLS_DIR SCREENSHOT.png
#
# DEMO_TOOLS_DIR holds tools/demo of the repository. The package is
# installed first, without recommends, and its programs are checked before
# anything else is installed, so that the package's own dependencies are
# what makes them run; the tools the check needs come afterwards.
set -euo pipefail
deb="$(realpath "$1")"
demo_tools="$(realpath "$2")"
screenshot="$3"
export DEBIAN_FRONTEND=noninteractive
title="Etikettenformat-Import Pelora 6.5"
step() { printf '\n== %s\n' "$*"; }
fail() { echo "FEHLER: $*" >&2; exit 1; }

step "Paket installieren: apt-get install ./$(basename "$deb")"
installed_count() { dpkg-query -W -f='${Status}\n' | grep -c "install ok installed"; }
before="$(installed_count)"
apt-get update -qq
log=/tmp/apt-install.log
if ! (cd "$(dirname "$deb")" &&
      apt-get install -y --no-install-recommends "./$(basename "$deb")") >"$log" 2>&1; then
  cat "$log" >&2
  fail "apt-get install"
fi
echo "$(($(installed_count) - before)) Pakete neu installiert (mit etikettenimport)"
dpkg-query -W -f='${Status}\n' etikettenimport | grep -qx "install ok installed" ||
  fail "das Paket ist nicht installiert"
dpkg-query -W -f='Depends: ${Depends}\nInstalled-Size: ${Installed-Size} KiB\n' etikettenimport

step "Bibliotheken der Programme und der Qt-Anzeige (xcb)"
qpa="$(dpkg-query -L libqt6gui6 | grep '/platforms/libqxcb\.so$')"
for binary in /usr/bin/etikettenimport /usr/bin/pxtool "$qpa"; do
  if ldd "$binary" | grep "not found"; then fail "$binary: Bibliotheken fehlen"; fi
  echo "$binary: alle Bibliotheken gefunden"
done
pxtool --help >/dev/null || fail "pxtool --help"
echo "pxtool läuft"

step "Werkzeuge der Prüfung (nicht Teil des Pakets)"
apt-get install -y -qq --no-install-recommends \
  desktop-file-utils xvfb xauth openbox xdotool imagemagick python3 >/dev/null
echo "installiert"

step "Menüeintrag und Symbole"
desktop=/usr/share/applications/etikettenimport.desktop
desktop-file-validate "$desktop" || fail "$desktop ist ungültig"
echo "$desktop: gültig"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
command -v "$exec_name" >/dev/null || fail "Exec=$exec_name liegt nicht im PATH"
for size in 16 32 48; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/$icon_name.png"
  [ -f "$icon" ] || fail "$icon fehlt"
  actual="$(identify -format '%wx%h' "$icon")"
  [ "$actual" = "${size}x${size}" ] || fail "$icon ist $actual groß"
  echo "$icon: $actual"
done

step "Demo-Tabellen mit dem installierten pxtool, als gewöhnlicher Benutzer"
user=pruefer
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home="$(getent passwd "$user" | cut -d: -f6)"
# What a desktop session gives its programs.
runtime_dir="/run/user/$(id -u "$user")"
install -d -m 700 -o "$user" -g "$user" "$runtime_dir"
as_user() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$runtime_dir" "$@"
}
as_user bash "$demo_tools/make_sandbox.sh" --pxtool /usr/bin/pxtool "$home/demo"
for table in "$home/demo/program/userlabels.db" "$home/demo/profile/USERLABELS2.DB"; do
  as_user pxtool check "$table"
done

step "Das installierte Programm auf den Demo-Tabellen (Xvfb, openbox)"
shot="$home/installed-package.png"
as_user bash -s "$home/demo" "$title" "$shot" <<'RUN'
set -euo pipefail
demo="$1" title="$2" shot="$3"
export DISPLAY=:57
# -noreset: without it the server starts afresh whenever its last client
# leaves (each probe below) and turns away whoever connects meanwhile.
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 & xvfb=$!
openbox_pid="" program=""
trap 'kill $program $openbox_pid $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
# openbox runs the --startup command once it has started; a window mapped
# before that would never be mapped at all.
started="$(mktemp -d)"
openbox --startup "touch $started/openbox" >/dev/null 2>&1 & openbox_pid=$!
for _ in $(seq 150); do [ -e "$started/openbox" ] && break; sleep 0.2; done
[ -e "$started/openbox" ] || { echo "FEHLER: openbox ist nicht gestartet" >&2; exit 1; }
rm -rf "$started"
# Started as from a terminal in the label application's program folder,
# with the Wine prefix whose registry names the 6.5 profile folder.
(cd "$demo/program" && exec env WINEPREFIX="$demo/wineprefix" etikettenimport) & program=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)" ||
  { echo "FEHLER: kein Fenster \"$title\" nach 30 s" >&2; exit 1; }
sleep 2
kill -0 "$program" || { echo "FEHLER: das Programm lief nicht weiter" >&2; exit 1; }
echo "Fenstertitel: $(xdotool getwindowname "$window")"
import -window root "$shot"
kill "$program"; wait "$program" 2>/dev/null || true

# As the menu starts it: its launcher in the home folder, where the user has
# no Wine prefix; it must say where it looked in a window, not end.
(cd "$HOME" && exec etikettenimport-start) & program=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$program" | head -n 1)" ||
  { echo "FEHLER: aus dem Menü gestartet, kein Fenster nach 30 s" >&2; exit 1; }
sleep 1
kill -0 "$program" || { echo "FEHLER: aus dem Menü gestartet, lief das Programm nicht weiter" >&2; exit 1; }
echo "Aus dem Menü gestartet, im Ordner $HOME: Fenster \"$(xdotool getwindowname "$window")\""
import -window root "${shot%.png}-menu.png"
RUN
cp "$shot" "$screenshot"
cp "${shot%.png}-menu.png" "${screenshot%.png}-menu.png"
echo "Bildschirmfotos: $screenshot, ${screenshot%.png}-menu.png"
