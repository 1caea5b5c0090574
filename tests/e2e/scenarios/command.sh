# An unattended installer with a command: the program, quoted because its name holds a blank, starts after the
# extraction in the destination with the rest of the command as its parameters.
payload=$E2E_TMP/payload
mkdir "$payload"
cp "$MARKER" "$payload/My Marker.exe"
echo "payload" > "$payload/readme.txt"
touch -d '2003-04-05 06:07:08 UTC' "$payload/My Marker.exe" "$payload/readme.txt"
make_installer commanded --title "E2E Test" --dir 'C:\Unattended Cmd' --auto-start \
  --command '"My Marker.exe" first "second arg"' -C "$payload" .
export E2E_MARKER='C:\marker.txt'
start_installer "$E2E_TMP/commanded.exe"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
target=$WINEPREFIX/drive_c/Unattended\ Cmd
for f in "My Marker.exe" readme.txt; do expect_same_file "$payload/$f" "$target/$f"; done
# The command runs on after the installer has ended.
wine_idle
[ -f "$WINEPREFIX/drive_c/marker.txt" ] || fail "the command did not run"
expect_equal "the command's record" "$(cat "$WINEPREFIX/drive_c/marker.txt")" 'cwd=C:\Unattended Cmd
argc=2
arg1=first
arg2=second arg'
