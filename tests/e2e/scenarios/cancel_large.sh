# Cancel while a large entry is written: the installer ends with status 1 at its next progress step, the partly
# written file is deleted, the files finished before it stay, the entries behind it are not written and no
# command starts.
payload=$E2E_TMP/payload
mkdir "$payload"
cp "$MARKER" "$payload/marker.exe"
echo "finished before the large one" > "$payload/first.txt"
head -c 24000000 /dev/urandom > "$payload/large.bin"
echo "never reached" > "$payload/last.txt"
touch -d '2010-05-06 07:08:09 UTC' "$payload/marker.exe" "$payload/first.txt"
# PATHs keep their order in the archive.
make_installer cancelled --title "E2E Test" --dir 'C:\Cancelled' --command marker.exe \
  -C "$payload" marker.exe first.txt large.bin last.txt
export E2E_MARKER='C:\marker.txt'
start_installer "$E2E_TMP/cancelled.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
# One watcher in the background presses Cancel as soon as the large file is the one shown; it reads the dialog
# between two chunks, when the extraction lets messages through.
drive when "E2E Test" 101 large.bin 2 "$E2E_WINDOW_MS" > "$E2E_TMP/when.out" &
watcher=$!
for _ in $(seq 300); do grep -q watching "$E2E_TMP/when.out" && break; sleep 0.1; done
grep -q watching "$E2E_TMP/when.out" || fail "the watcher did not start"
drive press "E2E Test" 1
wait "$watcher" || fail "Cancel was not pressed during the large file"
expect_equal "FileLabel when Cancel was pressed" "$(control_text "$(cat "$E2E_TMP/when.out")" 101)" 'C:/Cancelled/large.bin'
progress=$(control_text "$(cat "$E2E_TMP/when.out")" 102)
[[ $progress =~ ^Extract\.\.\.\ ([0-9]+)%$ ]] && [ "${BASH_REMATCH[1]}" -lt 100 ] ||
  fail "ProgressLabel when Cancel was pressed: [$progress], wanted below 100%"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
target=$WINEPREFIX/drive_c/Cancelled
expect_equal "files left" "$(cd "$target" && ls)" "$(printf 'first.txt\nmarker.exe')"
for f in first.txt marker.exe; do expect_same_file "$payload/$f" "$target/$f"; done
wine_idle
[ ! -e "$WINEPREFIX/drive_c/marker.txt" ] || fail "the command ran after Cancel"
