#!/usr/bin/env bash
# Makes the pictures of docs/images/ afresh: a sample installer under Wine, photographed while it extracts, while
# it asks "Overwrite?" and with its directory chooser open.
#
# Usage: scripts/screenshots.sh        (builds first when build/host/mksfx or build/win32/sfx.exe is missing)
# Wine runs on its own Xvfb screen in a temporary prefix; nothing outside docs/images/ is changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ -x build/host/mksfx ] && [ -f build/win32/sfx.exe ] && [ -f build/win32/uidriver.exe ] || bash scripts/build.sh

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_up
work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-shots.XXXXXX")
export WINEPREFIX=$work/prefix
installer_pid=
finish() {
  [ -n "$installer_pid" ] && kill -CONT "$installer_pid" 2>/dev/null
  timeout 30 wineserver -k 2>/dev/null || true
  wine_env_down
  rm -rf "$work"
}
trap finish EXIT
wine_env_prefix_copy "$WINEPREFIX"
images=$root/docs/images
mkdir -p "$images"

title="Sample Setup"
drive() { timeout 120 wine "$root/build/win32/uidriver.exe" "$@" 2>>"$work/driver.log" | tr -d '\r'; }

# The payload: the sample and a large file, so that the progress can be seen.
cp -r sample "$work/payload"
head -c 200000000 /dev/zero > "$work/payload/data.bin"
build/host/mksfx build -o "$work/setup.exe" --title "$title" --install-title "Install the sample into:" \
  --dir 'C:\Program Files\Sample' -C "$work/payload" . >/dev/null

# The installer starts in C:\, where the chooser opens. Wine's own notices go to a log.
start() {
  (cd "$WINEPREFIX/drive_c" && exec timeout 300 wine "$work/setup.exe" >>"$work/wine.log" 2>&1) &
  installer_pid=$!
  drive wait "$title" 120000 100 >/dev/null
}
ended() {
  wait "$installer_pid" || true
  installer_pid=
}

# shoot NAME CAPTION ID [CAPTION ID]: the part of the screen that holds these windows (each named by its caption
# and one of its controls), with a margin.
shoot() {
  local name=$1 left=100000 top=100000 right=0 bottom=0 l t w h
  shift
  while [ $# -ge 2 ]; do
    read -r l t w h <<<"$(drive rect "$1" "$2")"
    shift 2
    ((l < left)) && left=$l
    ((t < top)) && top=$t
    ((l + w > right)) && right=$((l + w))
    ((t + h > bottom)) && bottom=$((t + h))
  done
  left=$((left - 6)) top=$((top - 6)) right=$((right + 6)) bottom=$((bottom + 6))
  import -window root -display "$DISPLAY" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    "$images/$name.png"
  echo "screenshots: docs/images/$name.png"
}

# The dialog while it extracts: the program is held still (SIGSTOP) once the large file has reached a few percent.
# Its window cannot answer then: its place is read before.
start
read -r l t w h <<<"$(drive rect "$title" 100)"
# Not through drive's filter, which would hold "watching" back until the end.
timeout 120 wine "$root/build/win32/uidriver.exe" when "$title" 102 "Extract... 3" 0 120000 >"$work/when.txt" \
  2>>"$work/driver.log" &
watcher=$!
until grep -q watching "$work/when.txt"; do sleep 0.1; done
drive press "$title" 1
wait "$watcher"
program=$(pgrep -P "$installer_pid")
kill -STOP "$program"
sleep 0.5
import -window root -display "$DISPLAY" -crop "$((w + 12))x$((h + 12))+$((l - 6))+$((t - 6))" +repage \
  "$images/extracting.png"
kill -CONT "$program"
echo "screenshots: docs/images/extracting.png"
ended

# The question about a file that is there already (older than the one in the installer).
touch -d '2000-01-01' "$WINEPREFIX/drive_c/Program Files/Sample/readme.txt"
start
drive press "$title" 1 >/dev/null
until drive wait "$title" 5000 65535 >/dev/null; do :; done
sleep 0.5
shoot overwrite "$title" 100 "$title" 65535
drive press "$title" 2 >/dev/null
ended

# The chooser, opened from the dialog's Reference button.
start
drive press "$title" 104 >/dev/null
drive wait "Extracting directory" 60000 1121 >/dev/null
sleep 0.5
shoot chooser "$title" 100 "Extracting directory" 1121
drive press "Extracting directory" 2 >/dev/null
drive press "$title" 2 >/dev/null
ended
