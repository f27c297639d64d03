#!/usr/bin/env bash
# Creates the demo sandbox: a Wine prefix as the label application leaves it
# on Linux. Its program folder (drive_c/Program Files/...) holds the 6.0 label
# table, the user's profile folder the 6.5 table (named in upper case, as a
# Windows program may write it), and user.reg points at the profile with a
# Windows path whose letter case differs from the folders'. program/ and
# profile/ beside the prefix lead to the two folders.
#
#   make_sandbox.sh [--pxtool PATH] [DIR]
#
# DIR (default: demo/ in the repository) is made afresh on every run. An
# existing DIR is removed only when it is empty or an earlier sandbox.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
pxtool="$repo/build/demo/tools/pxtool"
dir="$repo/demo"
while (($#)); do
  case "$1" in
    --pxtool) pxtool="$2"; shift 2 ;;
    -*) echo "make_sandbox.sh: unbekannte Option $1" >&2; exit 2 ;;
    *) dir="$1"; shift ;;
  esac
done
[ -x "$pxtool" ] || { echo "make_sandbox.sh: pxtool fehlt: $pxtool" >&2; exit 1; }

# The sandbox is built beside DIR under a temporary name and renamed into
# place at the end, so that a run cut short leaves the earlier sandbox or
# none, never half of one; the next run removes what it left.
marker=".etiketten-sandbox"
removable() {
  [ ! -e "$1" ] || [ -e "$1/$marker" ] || [ -z "$(ls -A "$1")" ]
}
mkdir -p "$(dirname "$dir")"
dir="$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")"
work="$dir.entsteht"
for existing in "$dir" "$work"; do
  if ! removable "$existing"; then
    echo "make_sandbox.sh: $existing ist kein Sandkasten und nicht leer; nichts wird gelöscht" >&2
    exit 1
  fi
done
rm -rf -- "$work"
mkdir -p "$work"
touch "$work/$marker"

# Wine's layout: drive letters are links in dosdevices/, C: to drive_c.
program_in_c="Program Files/Tandrel-Software/Pelora"
profile_in_c="users/Jürgen/AppData/Roaming/Tandrel-Software/Pelora"
profile_value='C:\users\Jürgen\AppData\Roaming\TANDREL-SOFTWARE\PELORA\'
# program/ and profile/ are relative links, so they hold when $work becomes $dir.
mkdir -p "$work/wineprefix/dosdevices" "$work/wineprefix/drive_c/$program_in_c" \
  "$work/wineprefix/drive_c/$profile_in_c"
ln -s ../drive_c "$work/wineprefix/dosdevices/c:"
ln -s "wineprefix/drive_c/$program_in_c" "$work/program"
ln -s "wineprefix/drive_c/$profile_in_c" "$work/profile"

fields="Name:A30!,SpaltenAnz:S,ZeilenAnz:S,RandL:I,RandO:I,Breite:I,Hoehe:I,Ax:I,Ay:I,Quer:L"
fields="$fields,MaxFAnz:S,Drucktyp:S"
common=(--key 1 --level 7 --block-size 2048 --codepage 1252 --sort DBWINUS0)

"$pxtool" create "$work/program/userlabels.db" --fields "$fields" "${common[@]}" \
  --records "$here/userlabels.csv"
"$pxtool" create "$work/profile/USERLABELS2.DB" \
  --fields "$fields,Papierformat:A20=A4,Randlos:L" "${common[@]}" \
  --records "$here/userlabels2.csv"

# Wine keeps the user's registry in user.reg; strings escape backslashes and
# quotes, and characters beyond ASCII as \x with their UTF-16 code.
escaped="$(python3 - "$profile_value" <<'PY'
import sys
out = []
text = sys.argv[1]
units = text.encode('utf-16-le')
codes = [int.from_bytes(units[i:i + 2], 'little') for i in range(0, len(units), 2)]
for i, c in enumerate(codes):
    ch = chr(c) if c < 0xD800 or c > 0xDFFF else None
    if ch == '\\' or ch == '"':
        out.append('\\' + ch)
    elif 0x20 <= c < 0x7F:
        out.append(ch)
    else:
        following = chr(codes[i + 1]) if i + 1 < len(codes) and codes[i + 1] < 0x80 else ''
        out.append('\\x%04x' % c if following and following in '0123456789abcdefABCDEF'
                   else '\\x%x' % c)
print(''.join(out))
PY
)"
cat > "$work/wineprefix/user.reg" <<REG
WINE REGISTRY Version 2
;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\\\Tandrel-Software\\\\PELORA] $(date +%s)
"ProfileDir"="$escaped"
REG

sync -f "$work" 2>/dev/null || true
rm -rf -- "$dir"
mv -- "$work" "$dir"

echo "Sandkasten angelegt: $dir"
echo "  Quelle (6.0): $dir/wineprefix/drive_c/$program_in_c/userlabels.db"
echo "  Ziel (6.5):   $dir/wineprefix/drive_c/$profile_in_c/USERLABELS2.DB"
echo "  Registry:     WINEPREFIX=$dir/wineprefix, ProfileDir $profile_value"
