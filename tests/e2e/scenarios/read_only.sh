# A read-only file in the way: with --restore-attributes it is replaced (its read-only attribute cleared first)
# and the extracted files get the entries' attributes; without it the installer leaves the attribute alone and
# the file cannot be created: "Open ERROR".
# Wine keeps the read-only attribute as the Unix write permission bits, which root passes over. So "Open ERROR"
# is shown for a file made immutable too; and for one that is only read-only, which root's Wine then replaces,
# the attribute must still be set afterwards, which a stub that cleared it would not leave.
payload=$E2E_TMP/payload
mkdir "$payload"
echo "locked from the installer" > "$payload/locked.txt"
echo "read-only in the archive" > "$payload/read-only.txt"
touch -d '2015-06-07 08:09:10 UTC' "$payload"/*
chmod a-w "$payload/read-only.txt"
existing=$E2E_TMP/locked.txt
echo "locked as it was" > "$existing"
touch -d '2014-01-01 00:00:00 UTC' "$existing"
chmod a-w "$existing"
writable() { [ "$(stat -c %A "$1" | cut -c3)" = w ]; }

make_installer restoring --title "E2E Test" --dir 'C:\Restoring' --auto-start --overwrite --restore-attributes \
  -C "$payload" .
target=$WINEPREFIX/drive_c/Restoring
mkdir "$target" && cp -p "$existing" "$target/"
start_installer "$E2E_TMP/restoring.exe"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
for f in locked.txt read-only.txt; do expect_same_file "$payload/$f" "$target/$f"; done
writable "$target/locked.txt" || fail "locked.txt kept its read-only attribute"
! writable "$target/read-only.txt" || fail "read-only.txt lost its read-only attribute"

make_installer plain --title "E2E Test" --dir 'C:\Plain' --overwrite -C "$payload" locked.txt read-only.txt
target=$WINEPREFIX/drive_c/Plain
mkdir "$target" && cp -p "$existing" "$target/" && lock_file "$target/locked.txt"
ok_until_box "$E2E_TMP/plain.exe" '"C:/Plain/locked.txt" Open ERROR' 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
[ ! -e "$target/read-only.txt" ] || fail "the extraction went on after Open ERROR"

make_installer unlocked --title "E2E Test" --dir 'C:\Unlocked' --auto-start --overwrite -C "$payload" locked.txt
target=$WINEPREFIX/drive_c/Unlocked
mkdir "$target" && cp -p "$existing" "$target/"
start_installer "$E2E_TMP/unlocked.exe"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
! writable "$target/locked.txt" || fail "the read-only attribute was cleared without --restore-attributes"
