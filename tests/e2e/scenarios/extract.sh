# The main path: a typed destination, OK, the whole tree extracted byte for byte with its modification times,
# exit status 1.
payload=$E2E_TMP/payload
mkdir -p "$payload/docs/deep dir" "$payload/empty folder"
seq 1 20000 > "$payload/numbers.txt"
head -c 5000000 /dev/urandom > "$payload/docs/large random.bin"
printf 'short\r\n' > "$payload/docs/deep dir/note.txt"
: > "$payload/empty.txt"
touch -d '2001-02-03 04:05:06 UTC' "$payload/numbers.txt"
touch -d '1999-12-31 23:59:59 UTC' "$payload/docs/deep dir/note.txt"
make_installer full --title "E2E Test" --dir 'C:\proposed' -C "$payload" .
start_installer "$E2E_TMP/full.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" >/dev/null || fail "no dialog"
drive type "E2E Test" 100 'C:\typed target'
expect_equal "DirectoryField after typing" "$(control_text "$(drive texts "E2E Test")" 100)" 'C:\typed target'
drive press "E2E Test" 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
target="$WINEPREFIX/drive_c/typed target"
diff -r "$payload" "$target" >&2 || fail "extracted tree differs"
[ -d "$target/empty folder" ] || fail "the empty folder is missing"
# Whole seconds: the installer keeps times to the second.
(cd "$payload" && find . -type f -exec stat -c '%n %Y' {} + | sort) > "$E2E_TMP/times.want"
(cd "$target" && find . -type f -exec stat -c '%n %Y' {} + | sort) > "$E2E_TMP/times.got"
diff "$E2E_TMP/times.want" "$E2E_TMP/times.got" >&2 || fail "modification times differ"
[ ! -e "$WINEPREFIX/drive_c/proposed" ] || fail "the proposed folder was used instead of the typed one"
