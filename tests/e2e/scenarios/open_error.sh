# A file stands where a folder of the archive should be: the folder cannot be made, and the first file inside it
# cannot be created: "Open ERROR" with its path; the files before it stay, the walk ends, the status is 1.
payload=$E2E_TMP/payload
mkdir -p "$payload/b-folder"
echo "before" > "$payload/a-before.txt"
echo "inside" > "$payload/b-folder/inside.txt"
echo "never reached" > "$payload/c-after.txt"
touch -d '2012-03-04 05:06:07 UTC' "$payload"/*.txt "$payload/b-folder/inside.txt"
make_installer blocked --title "E2E Test" --dir 'C:\Blocked' -C "$payload" .
target=$WINEPREFIX/drive_c/Blocked
mkdir "$target" && echo "a file, not a folder" > "$target/b-folder"
ok_until_box "$E2E_TMP/blocked.exe" '"C:/Blocked/b-folder/inside.txt" Open ERROR' 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
expect_equal "files left" "$(cd "$target" && ls)" "$(printf 'a-before.txt\nb-folder')"
expect_same_file "$payload/a-before.txt" "$target/a-before.txt"
expect_equal "the file in the way" "$(cat "$target/b-folder")" "a file, not a folder"
