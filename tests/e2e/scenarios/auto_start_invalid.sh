# AutoStart with a network path as the proposed directory: the automatic OK shows "Invalid directory" once and
# does not retry; the countdown's locked controls are enabled again, so the user can correct the directory or
# Cancel, which ends the installer with status 0 and nothing written.
make_readme_installer refused --title "E2E Test" --dir '\\server\share' --auto-start
ls -A "$WINEPREFIX/drive_c" > "$E2E_TMP/before"
start_installer "$E2E_TMP/refused.exe"
controls=$(expect_box "Invalid directory")
drive press "E2E Test" 1
drive gone "E2E Test" 10000 65535 || fail "the box stayed"
! drive wait "E2E Test" 3000 65535 >/dev/null || fail "Invalid directory was shown a second time"
controls=$(drive wait "E2E Test" 10000 100) || fail "the dialog went away"
expect_equal "DirectoryField" "$(control_text "$controls" 100)" '\\server\share'
expect_equal "field, Reference, OK and Cancel enabled" "$(drive enabled "E2E Test" 100 104 1 2 | tr -d '\r' | tr '\n' ' ')" "1 1 1 1 "
drive press "E2E Test" 2
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 0
ls -A "$WINEPREFIX/drive_c" | diff "$E2E_TMP/before" - >&2 || fail "drive C changed"
