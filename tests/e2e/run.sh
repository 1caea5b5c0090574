#!/usr/bin/env bash
# Runs the end-to-end scenarios: real installers made by mksfx, run under Wine on an Xvfb screen and worked by uidriver.exe.
#
# Usage: tests/e2e/run.sh [SCENARIO...]     (default: every tests/e2e/scenarios/*.sh)
#
# Needs the host build (mksfx) and the cross build (sfx.exe, uidriver.exe, marker.exe, dll_marker.dll):
#   cmake -S . -B build/host && cmake --build build/host -j2
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
#         -DSTUB_LAYOUT_TOOL=$PWD/build/host/stub-layout && cmake --build build/win32
# E2E_HOST_BUILD, E2E_WIN32_BUILD and E2E_WIN64_BUILD (mksfx.exe) name other build folders. scripts/wine-env.sh prepares Wine,
# Xvfb and a template prefix; each scenario gets a temporary folder with its own linked copy of that
# prefix (so its own wineserver), and everything it started is ended when it finishes.
# Screenshots go to E2E_SHOTS (default build/e2e-shots), never into the repository.
#
# A scenario is a bash file that uses the helpers below; it runs under `set -e`, so any failing
# step (`fail` prints why) ends it as failed. One line per scenario says PASS or FAIL; the last line reads "N passed, M failed",
# and the exit status is non-zero when any failed.
set -u

E2E_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
E2E_HOST_BUILD=${E2E_HOST_BUILD:-$E2E_ROOT/build/host}
E2E_WIN32_BUILD=${E2E_WIN32_BUILD:-$E2E_ROOT/build/win32}
E2E_WIN64_BUILD=${E2E_WIN64_BUILD:-$E2E_ROOT/build/win64}
E2E_SHOTS=${E2E_SHOTS:-$E2E_ROOT/build/e2e-shots}
MKSFX="$E2E_HOST_BUILD/mksfx"
STUB="$E2E_WIN32_BUILD/sfx.exe"
UIDRIVER="$E2E_WIN32_BUILD/uidriver.exe"
MARKER="$E2E_WIN32_BUILD/marker.exe"
# The builder for Windows, for the scenario that checks it against mksfx.
MKSFX_EXE="$E2E_WIN64_BUILD/mksfx.exe"
# Every wait is bounded; these are generous because each Win32 process starts under qemu on some machines.
E2E_WINDOW_MS=${E2E_WINDOW_MS:-60000}
E2E_PROCESS_SECONDS=${E2E_PROCESS_SECONDS:-180}
E2E_END_SECONDS=${E2E_END_SECONDS:-60}

for tool in "$MKSFX" "$STUB" "$UIDRIVER" "$MARKER"; do
  [ -f "$tool" ] || { echo "e2e: missing $tool (build it first, see the top of this script)" >&2; exit 2; }
done

# shellcheck source=../../scripts/wine-env.sh
. "$E2E_ROOT/scripts/wine-env.sh"
wine_env_up || { echo "e2e: the Wine environment could not be prepared" >&2; exit 2; }
E2E_TMP=
trap 'wine_env_down; [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"' EXIT
# An interrupted run still ends its scenario's Wine processes and its Xvfb.
trap 'exit 130' INT TERM

# ---- helpers for the scenarios (they run inside the scenario's subshell) ----

fail() { echo "    $*" >&2; return 1; }

# make_installer NAME [mksfx options and paths]: writes $E2E_TMP/NAME.exe.
make_installer() {
  local name=$1; shift
  "$MKSFX" build -o "$E2E_TMP/$name.exe" --stub "$STUB" "$@" >/dev/null || fail "mksfx failed for $name"
}

# make_readme_installer NAME [mksfx options]: an installer of one small readme.txt, as make_installer makes it.
make_readme_installer() {
  local name=$1; shift
  mkdir -p "$E2E_TMP/payload"
  echo "payload" > "$E2E_TMP/payload/readme.txt"
  make_installer "$name" "$@" -C "$E2E_TMP/payload" .
}

# expect_names_kept [mksfx options] -- NAME...: an unattended installer, made with the options, of a small file at
# each NAME (host text, "/" between folders), run under Wine: the same names must appear below C:\Names.
expect_names_kept() {
  local options=() name status=0
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  for name in "$@"; do
    mkdir -p "$E2E_TMP/names/$(dirname "$name")"
    echo "$name" > "$E2E_TMP/names/$name"
  done
  make_installer names --title "E2E Test" --dir 'C:\Names' --auto-start "${options[@]}" -C "$E2E_TMP/names" .
  start_installer "$E2E_TMP/names.exe"
  installer_status || status=$?
  expect_equal "exit status" "$status" 1
  diff -r "$E2E_TMP/names" "$WINEPREFIX/drive_c/Names" >&2 ||
    fail "names differ; installed: $(cd "$WINEPREFIX/drive_c/Names" && find . -mindepth 1 | sort | tr '\n' ' ')"
}

# expect_minimised_icon EXE IMAGE: starts the installer, minimises its dialog and expects the 16 x 16 IMAGE (as
# ImageMagick names it, "file.ico[1]") there pixel for pixel: Wine draws a minimised window as a short title bar
# with the window's icon at its left. Closes the dialog again; the installer ends with status 0.
expect_minimised_icon() {
  local exe=$1 image=$2 normal rect left top width height found=no status=0
  start_installer "$exe"
  drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
  normal=$(drive rect "E2E Test" | tr -d '\r')
  drive minimize "E2E Test"
  convert "$image" "$E2E_TMP/icon.txt"
  for _ in $(seq 20); do
    sleep 0.3
    rect=$(drive rect "E2E Test" | tr -d '\r')
    [ "$rect" != "$normal" ] || continue
    read -r left top width height <<<"$rect"
    screenshot "$E2E_NAME"
    convert "$E2E_SHOTS/$E2E_NAME.png" -crop "${width}x${height}+${left}+${top}" +repage "$E2E_TMP/bar.txt"
    holds_icon "$E2E_TMP/icon.txt" "$E2E_TMP/bar.txt" && { found=yes; break; }
  done
  expect_equal "the program icon in the minimised dialog" "$found" yes
  drive close "E2E Test"
  installer_status || status=$?
  expect_equal "exit status" "$status" 0
}

# holds_icon ICON BAR: the opaque pixels of ICON lie somewhere in BAR unchanged (both in ImageMagick's txt form).
holds_icon() {
  python3 - "$1" "$2" <<'PY'
import re, sys
def pixels(path):
    out = {}
    for line in open(path):
        m = re.match(r'(\d+),(\d+):.*?(#[0-9A-Fa-f]{6,8})', line)
        if m: out[(int(m[1]), int(m[2]))] = m[3].upper()
    return out
icon, bar = pixels(sys.argv[1]), pixels(sys.argv[2])
opaque = {p: c[:7] for p, c in icon.items() if len(c) == 7 or c[7:] == 'FF'}
width = max(x for x, _ in bar) + 1; height = max(y for _, y in bar) + 1
ok = any(all(bar.get((x + dx, y + dy), '')[:7] == c for (x, y), c in opaque.items())
         for dx in range(width - 15) for dy in range(height - 15))
sys.exit(0 if ok else 1)
PY
}

# The archive starts right after the stub: mksfx appends it to an unchanged-length copy.
archive_offset() { stat -c %s "$STUB"; }

# patch_byte FILE OFFSET: inverts one byte in place.
patch_byte() {
  python3 - "$1" "$2" <<'EOF'
import sys
path, offset = sys.argv[1], int(sys.argv[2])
with open(path, 'r+b') as f:
    f.seek(offset)
    b = f.read(1)
    f.seek(offset)
    f.write(bytes([b[0] ^ 0xFF]))
EOF
}

# find_bytes FILE TEXT FROM: prints the offset of TEXT's first occurrence at or after FROM.
find_bytes() {
  python3 - "$1" "$2" "$3" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
at = data.find(sys.argv[2].encode(), int(sys.argv[3]))
sys.exit(1) if at < 0 else print(at)
EOF
}

# The path as the installer sees its own file: Wine's Z: drive is the Unix root.
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

# start_installer EXE [args]: runs it in the background; installer_status waits (at most
# E2E_END_SECONDS) for its exit status, 124 when it had to be stopped.
start_installer() {
  timeout "$E2E_PROCESS_SECONDS" wine "$@" >"$E2E_TMP/installer.log" 2>&1 &
  E2E_INSTALLER_PID=$!
}
installer_status() {
  local deadline=$((SECONDS + E2E_END_SECONDS)) status
  while kill -0 "$E2E_INSTALLER_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  if kill -0 "$E2E_INSTALLER_PID" 2>/dev/null; then
    echo "    the installer did not end within $E2E_END_SECONDS s; windows open: $(drive list | tr -d '\r' | tr '\n' ';')" >&2
    screenshot "$E2E_NAME-stuck"
    kill "$E2E_INSTALLER_PID" 2>/dev/null
  fi
  wait "$E2E_INSTALLER_PID"
  status=$?
  E2E_INSTALLER_PID=
  return $status
}

# drive ARGS: runs uidriver.exe with ARGS inside the scenario's prefix.
drive() { timeout "$E2E_PROCESS_SECONDS" wine "$UIDRIVER" "$@" 2>>"$E2E_TMP/driver.log"; }

# control_text CONTROLS ID: the text of control ID in a `drive wait` listing.
# Console output from Win32 ends lines with CR LF.
control_text() { printf '%s\n' "$1" | tr -d '\r' | awk -F'\t' -v id="$2" '$1 == id { sub(/^[^\t]*\t[^\t]*\t/, ""); print; exit }'; }

# expect_equal WHAT GOT WANTED
expect_equal() { [ "$2" = "$3" ] || fail "$1: got [$2], wanted [$3]"; }

# expect_scan_error EXE MESSAGE: the installer shows one error box, "<its path>" MESSAGE, captioned
# TITLE (third argument, default "E2E Test"), and ends with status 0 once the box is answered with OK.
expect_scan_error() {
  local exe=$1 message=$2 title=${3:-E2E Test} controls status=0
  start_installer "$exe"
  controls=$(drive wait "$title" "$E2E_WINDOW_MS") || fail "no message box \"$title\""
  expect_equal "message box text" "$(control_text "$controls" 65535)" "\"$(windows_path "$exe")\" $message"
  screenshot "$(basename "$exe" .exe)"
  drive press "$title" 1
  installer_status || status=$?
  expect_equal "exit status" "$status" 0
  drive gone "$title" 5000 || fail "the box stayed open"
}

# expect_box TEXT [TITLE]: waits (at most E2E_WINDOW_MS) for a message box captioned TITLE (default "E2E Test")
# whose text is TEXT, and prints its controls. The box before it may still be on the screen: its text differs.
expect_box() {
  local want=$1 title=${2:-E2E Test} controls="" text="" deadline=$((SECONDS + E2E_WINDOW_MS / 1000))
  while [ $SECONDS -lt $deadline ]; do
    controls=$(drive wait "$title" 5000 65535) && text=$(control_text "$controls" 65535)
    [ "$text" = "$want" ] && { printf '%s\n' "$controls"; return 0; }
    sleep 0.2
  done
  fail "no box \"$title\" saying [$want]; the last one said [$text]"
}

# ok_until_box EXE TEXT BUTTON: starts the installer, presses OK in its dialog, waits for the message box saying
# TEXT and presses BUTTON in it (1 OK, 2 Cancel, 6 Yes, 7 No).
ok_until_box() {
  start_installer "$1"
  drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
  drive press "E2E Test" 1
  expect_box "$2" >/dev/null
  drive press "E2E Test" "$3"
}

# expect_text CAPTION ID TEXT: waits (at most 20 s) until control ID of the window CAPTION shows TEXT.
expect_text() {
  local text="" deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ]; do
    text=$(control_text "$(drive wait "$1" 5000 "$2")" "$2")
    [ "$text" = "$3" ] && return 0
    sleep 0.2
  done
  fail "control $2 of \"$1\": got [$text], wanted [$3]"
}

# wine_idle: waits until every Wine process of the scenario has ended, a command that the installer started
# included (wineserver ends a few seconds after its last process).
wine_idle() { timeout "$E2E_END_SECONDS" wineserver -w || fail "Wine processes still running"; }

# lock_file PATH: takes PATH's write permission (Wine's read-only attribute) and makes it immutable, so that it
# stays read-only for root too, who passes over permission bits; the scenario's end unlocks it.
lock_file() { chmod a-w "$1" && chattr +i "$1" && printf '%s\n' "$1" >> "$E2E_TMP/locked"; }

# mount_small_disk PATH SIZE: mounts a tmpfs of SIZE (as mount's size= takes it) at PATH, a disk that fills up;
# the scenario's end unmounts it.
mount_small_disk() {
  mkdir -p "$1" && mount -t tmpfs -o "size=$2" e2e-small-disk "$1" && printf '%s\n' "$1" >> "$E2E_TMP/mounts"
}

# expect_same_file WANTED GOT: the same bytes and the same modification time (the installer keeps whole seconds).
expect_same_file() {
  cmp "$1" "$2" >&2 || fail "$2 differs from $1"
  expect_equal "modification time of $2" "$(stat -c %Y "$2")" "$(stat -c %Y "$1")"
}

screenshot() {
  mkdir -p "$E2E_SHOTS"
  import -window root -display "$DISPLAY" "$E2E_SHOTS/$1.png" 2>/dev/null || fail "screenshot $1 failed"
}

# ---- the run ----

run_scenario() {
  local file=$1 status start
  E2E_NAME=$(basename "$file" .sh)
  start=$SECONDS
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/sfx-e2e.XXXXXX")
  (
    export WINEPREFIX="$E2E_TMP/prefix"
    E2E_INSTALLER_PID=
    cleanup() {
      local status=$?
      set +e
      if [ $status -ne 0 ]; then
        # What was on the screen when it failed.
        screenshot "$E2E_NAME-failed"
        local open_windows
        open_windows=$(drive list | tr -d '\r' | tr '\n' ';')
        [ -n "$open_windows" ] && echo "    windows open: $open_windows" >&2
      fi
      [ -n "$E2E_INSTALLER_PID" ] && kill "$E2E_INSTALLER_PID" 2>/dev/null
      timeout 30 wineserver -k 2>/dev/null
      timeout 30 wineserver -w 2>/dev/null
    }
    trap cleanup EXIT
    trap 'exit 130' INT TERM
    wine_env_prefix_copy "$WINEPREFIX" || exit 1
    set -e
    # shellcheck disable=SC1090
    . "$file"
  ) 2>"$E2E_TMP/scenario.log"
  status=$?
  [ -f "$E2E_TMP/locked" ] && while IFS= read -r locked; do chattr -i "$locked"; done < "$E2E_TMP/locked"
  [ -f "$E2E_TMP/mounts" ] && while IFS= read -r mounted; do umount "$mounted"; done < "$E2E_TMP/mounts"
  if [ $status -eq 0 ]; then
    echo "PASS $E2E_NAME ($((SECONDS - start)) s)"
    E2E_PASSED=$((E2E_PASSED + 1))
  else
    echo "FAIL $E2E_NAME ($((SECONDS - start)) s)"
    cat "$E2E_TMP/scenario.log"
    sed 's/^/    /' "$E2E_TMP/driver.log" "$E2E_TMP/installer.log" 2>/dev/null | grep -v '^    $' | tail -n 10
    E2E_FAILED=$((E2E_FAILED + 1))
  fi
  rm -rf "$E2E_TMP"
  E2E_TMP=
}

E2E_PASSED=0
E2E_FAILED=0
if [ $# -gt 0 ]; then
  scenarios=()
  for s in "$@"; do scenarios+=("$E2E_ROOT/tests/e2e/scenarios/${s%.sh}.sh"); done
else
  scenarios=("$E2E_ROOT"/tests/e2e/scenarios/*.sh)
fi
for scenario in "${scenarios[@]}"; do
  run_scenario "$scenario"
done
echo "$E2E_PASSED passed, $E2E_FAILED failed"
[ $E2E_FAILED -eq 0 ]
