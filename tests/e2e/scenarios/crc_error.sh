# A changed byte inside a stored entry's data (--method lh0 keeps the text findable): the file fails its crc
# check, "CRC ERROR" names it, it is deleted, the files before it stay, the walk ends there, and the status is 1.
payload=$E2E_TMP/payload
mkdir "$payload"
echo "intact" > "$payload/a-intact.txt"
echo "E2E data that will be damaged" > "$payload/b-damaged.txt"
echo "never reached" > "$payload/c-after.txt"
touch -d '2012-03-04 05:06:07 UTC' "$payload"/*
make_installer damaged --method lh0 --title "E2E Test" --dir 'C:\Damage' -C "$payload" .
patch_byte "$E2E_TMP/damaged.exe" "$(find_bytes "$E2E_TMP/damaged.exe" "data that will" "$(archive_offset)")"
ok_until_box "$E2E_TMP/damaged.exe" '"C:/Damage/b-damaged.txt" CRC ERROR' 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
target=$WINEPREFIX/drive_c/Damage
expect_equal "files left" "$(cd "$target" && ls)" a-intact.txt
expect_same_file "$payload/a-intact.txt" "$target/a-intact.txt"
