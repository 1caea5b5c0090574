# Existing files: older ones are asked about ("Overwrite?" with Yes, No and Cancel), a newer one is left alone
# without a question (SkipNotOlder is on by default). Yes replaces, No keeps and the extraction goes on, and the
# command still runs; Cancel ends the extraction there, without the command, still with status 1.
payload=$E2E_TMP/payload
mkdir "$payload"
cp "$MARKER" "$payload/marker.exe"
for f in asked-no asked-yes newer; do echo "$f from the installer" > "$payload/$f.txt"; done
touch -d '2015-06-07 08:09:10 UTC' "$payload"/*
existing=$E2E_TMP/existing
mkdir "$existing"
for f in asked-no asked-yes newer; do echo "$f as it was" > "$existing/$f.txt"; done
touch -d '2014-01-01 00:00:00 UTC' "$existing/asked-no.txt" "$existing/asked-yes.txt"
touch -d '2016-01-01 00:00:00 UTC' "$existing/newer.txt"

# Yes and No: the entries come in name order (asked-no, asked-yes, marker.exe, newer).
export E2E_MARKER='C:\marker-asking.txt'
make_installer asking --title "E2E Test" --dir 'C:\Overwrite' --command marker.exe -C "$payload" .
target=$WINEPREFIX/drive_c/Overwrite
mkdir "$target" && cp -p "$existing"/* "$target/"
start_installer "$E2E_TMP/asking.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
drive press "E2E Test" 1
controls=$(expect_box '"C:/Overwrite/asked-no.txt" Overwrite?')
expect_equal "the question's buttons" "$(printf '%s\n' "$controls" | tr -d '\r' | awk -F'\t' '$2 == "Button" { print $1 }' | sort -n | tr '\n' ' ')" "2 6 7 "
screenshot overwrite-question
drive press "E2E Test" 7
expect_box '"C:/Overwrite/asked-yes.txt" Overwrite?' >/dev/null
drive press "E2E Test" 6
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
expect_same_file "$payload/asked-yes.txt" "$target/asked-yes.txt"
expect_same_file "$payload/marker.exe" "$target/marker.exe"
for f in asked-no newer; do expect_same_file "$existing/$f.txt" "$target/$f.txt"; done

# Cancel: the marker comes first, so only the question stops the command.
export E2E_MARKER='C:\marker-cancelling.txt'
make_installer cancelling --title "E2E Test" --dir 'C:\Overwrite Cancel' --command marker.exe \
  -C "$payload" marker.exe newer.txt asked-yes.txt asked-no.txt
target=$WINEPREFIX/drive_c/Overwrite\ Cancel
mkdir "$target" && cp -p "$existing/asked-yes.txt" "$target/"
ok_until_box "$E2E_TMP/cancelling.exe" '"C:/Overwrite Cancel/asked-yes.txt" Overwrite?' 2
status=0; installer_status || status=$?
expect_equal "exit status after Cancel" "$status" 1
expect_equal "files after Cancel" "$(cd "$target" && ls)" "$(printf 'asked-yes.txt\nmarker.exe\nnewer.txt')"
for f in marker.exe newer.txt; do expect_same_file "$payload/$f" "$target/$f"; done
expect_same_file "$existing/asked-yes.txt" "$target/asked-yes.txt"
# Both commands, had they started, run on after their installers.
wine_idle
[ -f "$WINEPREFIX/drive_c/marker-asking.txt" ] || fail "the command did not run after a No"
expect_equal "the command's directory" "$(head -n1 "$WINEPREFIX/drive_c/marker-asking.txt")" 'cwd=C:\Overwrite'
[ ! -e "$WINEPREFIX/drive_c/marker-cancelling.txt" ] || fail "the command ran after Cancel"
