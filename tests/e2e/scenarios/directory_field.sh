# The directory field: a network path (two backslashes) is refused with "Invalid directory", a warning captioned
# with the window title, and the dialog stays with the text as typed, also when it is typed inside double quotes;
# then a directory typed in double quotes is used without them.
payload=$E2E_TMP/payload
mkdir "$payload"
echo "payload" > "$payload/readme.txt"
touch -d '2011-02-03 04:05:06 UTC' "$payload/readme.txt"
make_installer field --title "E2E Test" --dir 'C:\Proposed' -C "$payload" .
start_installer "$E2E_TMP/field.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
drive type "E2E Test" 100 '\\server\share'
drive press "E2E Test" 1
controls=$(expect_box "Invalid directory")
expect_equal "the box's buttons" "$(printf '%s\n' "$controls" | tr -d '\r' | awk -F'\t' '$2 == "Button" { print $1 }')" 1
screenshot invalid-directory
drive press "E2E Test" 1
drive gone "E2E Test" 10000 65535 || fail "the box stayed"
controls=$(drive wait "E2E Test" 10000 100) || fail "the dialog went away"
expect_equal "DirectoryField after the refusal" "$(control_text "$controls" 100)" '\\server\share'
expect_equal "field, Reference, OK and Cancel enabled" "$(drive enabled "E2E Test" 100 104 1 2 | tr -d '\r' | tr '\n' ' ')" "1 1 1 1 "
# Typed inside double quotes, which the dialog removes, it is refused all the same.
drive type "E2E Test" 100 '"\\server\share"'
drive press "E2E Test" 1
expect_box "Invalid directory" >/dev/null
drive press "E2E Test" 1
drive gone "E2E Test" 10000 65535 || fail "the box stayed"
controls=$(drive wait "E2E Test" 10000 100) || fail "the dialog went away"
expect_equal "DirectoryField after the second refusal" "$(control_text "$controls" 100)" '"\\server\share"'
drive type "E2E Test" 100 '"C:\With Blank"'
drive press "E2E Test" 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
expect_equal "files" "$(cd "$WINEPREFIX/drive_c/With Blank" && ls)" readme.txt
expect_same_file "$payload/readme.txt" "$WINEPREFIX/drive_c/With Blank/readme.txt"
[ ! -e "$WINEPREFIX/drive_c/Proposed" ] || fail "the proposed directory was used"
