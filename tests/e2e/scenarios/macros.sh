# Directory macros, in entry names and in the proposed directory, land in Wine's own directories: %WinDir% in
# C:\windows, %SystemDir% in C:\windows\system32 (for a 32-bit program Wine keeps it in syswow64), %WORK% in TEMP,
# or with TEMP and TMP unset in the Windows directory's TEMP folder. Wine builds a program's TEMP and TMP from
# the registry (the Unix variables do not reach it): the scenario edits them there before Wine starts.
payload=$E2E_TMP/payload
mkdir -p "$payload/%WinDir%" "$payload/%SystemDir%" "$payload/%WORK%"
echo "Windows directory" > "$payload/%WinDir%/e2e-windir.txt"
echo "system directory" > "$payload/%SystemDir%/e2e-systemdir.txt"
echo "work directory" > "$payload/%WORK%/e2e-work.txt"
echo "destination" > "$payload/readme.txt"
touch -d '2013-04-05 06:07:08 UTC' "$payload"/*/*.txt "$payload/readme.txt"
make_installer macros --title "E2E Test" --dir '%WORK%\E2E Dest' --no-skip-not-older -C "$payload" .
windows=$WINEPREFIX/drive_c/windows

# install_with_work_dir WORK WORK_UNIX: the proposed directory must read WORK\E2E Dest, and every file lands where
# it should, the work directory's files in WORK_UNIX.
install_with_work_dir() {
  local work=$1 work_unix=$2 controls status=0
  start_installer "$E2E_TMP/macros.exe"
  controls=$(drive wait "E2E Test" "$E2E_WINDOW_MS" 100) || fail "no dialog"
  expect_equal "DirectoryField" "$(control_text "$controls" 100)" "$work\\E2E Dest"
  drive press "E2E Test" 1
  # An older copy in the system directory makes the installer name the path it resolved.
  expect_box '"C:/windows/system32/e2e-systemdir.txt" Overwrite?' >/dev/null
  drive press "E2E Test" 6
  installer_status || status=$?
  expect_equal "exit status" "$status" 1
  expect_same_file "$payload/%WORK%/e2e-work.txt" "$work_unix/e2e-work.txt"
  expect_same_file "$payload/readme.txt" "$work_unix/E2E Dest/readme.txt"
  expect_same_file "$payload/%WinDir%/e2e-windir.txt" "$windows/e2e-windir.txt"
  expect_same_file "$payload/%SystemDir%/e2e-systemdir.txt" "$windows/syswow64/e2e-systemdir.txt"
}

echo "an older copy" > "$windows/syswow64/e2e-systemdir.txt"
touch -d '2000-01-01 00:00:00 UTC' "$windows/syswow64/e2e-systemdir.txt"
sed -i 's/^"TEMP"=.*/"TEMP"="C:\\\\Work Temp"/' "$WINEPREFIX/user.reg"
install_with_work_dir 'C:\Work Temp' "$WINEPREFIX/drive_c/Work Temp"

# The registry is saved when the Wine session ends; edit it only then.
wine_idle
sed -i '/^"TE\?MP"=/d' "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"
rm "$windows/e2e-windir.txt"
echo "an older copy" > "$windows/syswow64/e2e-systemdir.txt"
touch -d '2000-01-01 00:00:00 UTC' "$windows/syswow64/e2e-systemdir.txt"
# Wine's folder is windows/temp: its names ignore case.
install_with_work_dir 'C:\windows\TEMP' "$windows/temp"
