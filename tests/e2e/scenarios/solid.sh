# A solid installer of a real tree (this repository's sources and the stub itself), with a question and a script
# in front: the files come back byte for byte, and files already there are replaced without a question, newer
# ones too, since every entry of a solid installer must be decoded in its turn.
payload=$E2E_TMP/payload
mkdir -p "$payload"
cp -r "$E2E_ROOT/src" "$E2E_ROOT/builder" "$E2E_ROOT/tests/unit" "$payload/"
cp "$STUB" "$payload/sfx.exe"
printf '$InstallDir=C:\\Solid\r\n' > "$E2E_TMP/solid.scr"
make_installer solid --solid --level best --title "E2E Test" --question "Install the sources?" \
  --script "$E2E_TMP/solid.scr" -C "$payload" .
target=$WINEPREFIX/drive_c/Solid
mkdir -p "$target/src/decode"
echo "older copy" > "$target/sfx.exe"
touch -d '2000-01-01 00:00:00 UTC' "$target/sfx.exe"
echo "newer copy" > "$target/src/decode/stored_copy.cpp"
touch -d '2030-01-01 00:00:00 UTC' "$target/src/decode/stored_copy.cpp"
start_installer "$E2E_TMP/solid.exe"
expect_box "Install the sources?" >/dev/null
drive press "E2E Test" 6
controls=$(drive wait "E2E Test" "$E2E_WINDOW_MS" 100) || fail "no dialog"
expect_equal "DirectoryField" "$(control_text "$controls" 100)" 'C:\Solid'
drive press "E2E Test" 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
diff -r "$payload" "$target" >&2 || fail "the installed tree differs"
