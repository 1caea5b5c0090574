# A read-only file in the way: with --restore-attributes it is replaced (its read-only attribute cleared first)
# and the extracted files get the entries' attributes; without it the file cannot be created: "Open ERROR".
# Wine keeps the read-only attribute as the Unix write permission bits, which root passes over: the file that
# must stay read-only is made immutable too.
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
expect_same_file "$existing" "$target/locked.txt"
! writable "$target/locked.txt" || fail "locked.txt lost its read-only attribute"
[ ! -e "$target/read-only.txt" ] || fail "the extraction went on after Open ERROR"
