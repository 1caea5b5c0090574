# AutoStart with OverwriteWithoutAsking: no hand touches the dialog, an existing file is replaced without a
# question, and the installer ends by itself with status 1.
make_readme_installer unattended --title "E2E Test" --dir 'C:\Unattended' --auto-start --overwrite --no-skip-not-older
mkdir -p "$WINEPREFIX/drive_c/Unattended"
echo "an older copy" > "$WINEPREFIX/drive_c/Unattended/readme.txt"
start_installer "$E2E_TMP/unattended.exe"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
cmp "$E2E_TMP/payload/readme.txt" "$WINEPREFIX/drive_c/Unattended/readme.txt" >&2 || fail "readme.txt was not replaced"
