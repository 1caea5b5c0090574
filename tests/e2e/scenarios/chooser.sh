# The Reference button's chooser ("Extracting directory"): a folder opened in its list and confirmed appears in
# the directory field, in double quotes when it holds a blank; Cancel in the chooser changes nothing; OK then
# extracts into the chosen folder. The installer starts in C:\, where the chooser opens.
payload=$E2E_TMP/payload
mkdir "$payload"
echo "payload" > "$payload/readme.txt"
touch -d '2011-02-03 04:05:06 UTC' "$payload/readme.txt"
make_installer chooser --title "E2E Test" --dir 'C:\Proposed' -C "$payload" .
mkdir -p "$WINEPREFIX/drive_c/Chosen Place/inner" "$WINEPREFIX/drive_c/plain"
cd "$WINEPREFIX/drive_c"
chooser="Extracting directory"
start_installer "$E2E_TMP/chooser.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"

drive press "E2E Test" 104
expect_text "$chooser" 1088 'c:\'
drive pick "$chooser" 1121 "[plain]"
expect_text "$chooser" 1088 'c:\plain'
drive press "$chooser" 1
drive gone "$chooser" 10000 || fail "the chooser stayed open"
expect_text "E2E Test" 100 'C:\plain'

# Without OFN_NOCHANGEDIR the chooser opens where the last choice was made.
drive press "E2E Test" 104
expect_text "$chooser" 1088 'c:\plain'
drive pick "$chooser" 1121 "[..]"
expect_text "$chooser" 1088 'c:\'
drive pick "$chooser" 1121 "[Chosen Place]"
expect_text "$chooser" 1088 'c:\chosen place'
drive press "$chooser" 1
drive gone "$chooser" 10000 || fail "the chooser stayed open"
expect_text "E2E Test" 100 '"C:\Chosen Place"'

drive press "E2E Test" 104
drive pick "$chooser" 1121 "[inner]"
expect_text "$chooser" 1088 'c:\chosen place\inner'
drive press "$chooser" 2
drive gone "$chooser" 10000 || fail "the chooser stayed open"
expect_text "E2E Test" 100 '"C:\Chosen Place"'

drive press "E2E Test" 1
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
expect_equal "files" "$(cd "$WINEPREFIX/drive_c/Chosen Place" && ls)" "$(printf 'inner\nreadme.txt')"
expect_same_file "$payload/readme.txt" "$WINEPREFIX/drive_c/Chosen Place/readme.txt"
[ ! -e "$WINEPREFIX/drive_c/Proposed" ] || fail "the proposed directory was used"
[ ! -e "$WINEPREFIX/drive_c/plain/readme.txt" ] || fail "an earlier choice was used"
