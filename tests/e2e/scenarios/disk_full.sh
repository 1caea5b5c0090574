# The destination's disk fills up inside a file: "Write ERROR" with its path, the partly written file is deleted,
# the files before it stay, and the installer ends with status 1. The disk is a 1 MB tmpfs inside drive C.
payload=$E2E_TMP/payload
mkdir "$payload"
echo "fits" > "$payload/a-fits.txt"
head -c 3000000 /dev/urandom > "$payload/b-too-large.bin"
touch -d '2012-03-04 05:06:07 UTC' "$payload"/*
make_installer filling --title "E2E Test" --dir 'C:\Full' -C "$payload" .
target=$WINEPREFIX/drive_c/Full
mount_small_disk "$target" 1m || fail "cannot mount a small disk at $target"
ok_until_box "$E2E_TMP/filling.exe" '"C:/Full/b-too-large.bin" Write ERROR' 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
expect_equal "files left" "$(cd "$target" && ls)" a-fits.txt
expect_same_file "$payload/a-fits.txt" "$target/a-fits.txt"
