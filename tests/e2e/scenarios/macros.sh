# Directory macros, in entry names and in the proposed directory, land in Wine's own directories: %WinDir% in
# C:\windows, %SystemDir% in C:\windows\system32 (for a 32-bit program Wine keeps it in syswow64), %WORK% in TEMP,
# or with TEMP and TMP unset in the Windows directory's TEMP folder, %ProgramFiles% in the 64-bit C:\Program Files
# (not the "Program Files (x86)" the shell gives this 32-bit program), %LocalAppData% in the user's
# AppData\Local. Wine builds a program's TEMP and TMP from the registry (the Unix variables do not reach it): the
# scenario edits them there before Wine starts.
payload=$E2E_TMP/payload
mkdir -p "$payload/%WinDir%" "$payload/%SystemDir%" "$payload/%WORK%" "$payload/%ProgramFiles%/E2E App" \
  "$payload/%LocalAppData%/E2E App"
echo "Windows directory" > "$payload/%WinDir%/e2e-windir.txt"
echo "system directory" > "$payload/%SystemDir%/e2e-systemdir.txt"
echo "work directory" > "$payload/%WORK%/e2e-work.txt"
echo "program folder" > "$payload/%ProgramFiles%/E2E App/e2e-programfiles.txt"
echo "local application data" > "$payload/%LocalAppData%/E2E App/e2e-localappdata.txt"
echo "destination" > "$payload/readme.txt"
touch -d '2013-04-05 06:07:08 UTC' "$payload"/*/*.txt "$payload"/*/*/*.txt "$payload/readme.txt"
make_installer macros --title "E2E Test" --dir '%WORK%\E2E Dest' --no-skip-not-older -C "$payload" .
windows=$WINEPREFIX/drive_c/windows
programs="$WINEPREFIX/drive_c/Program Files"
user=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public -printf '%f\n' | head -n1)
local_app_data=$WINEPREFIX/drive_c/users/$user/AppData/Local

# proposes DIR SHOWN [options]: an installer whose proposed directory is DIR shows SHOWN, and Cancel ends it with 0.
proposes() {
  local dir=$1 shown=$2 controls status=0
  shift 2
  mkdir -p "$E2E_TMP/small" && echo "small" > "$E2E_TMP/small/small.txt"
  make_installer proposes --title "E2E Test" --dir "$dir" "$@" -C "$E2E_TMP/small" .
  start_installer "$E2E_TMP/proposes.exe"
  controls=$(drive wait "E2E Test" "$E2E_WINDOW_MS" 100) || fail "no dialog"
  expect_equal "DirectoryField" "$(control_text "$controls" 100)" "$shown"
  drive press "E2E Test" 2
  installer_status || status=$?
  expect_equal "exit status" "$status" 0
}

proposes '%ProgramFiles%\E2E App' 'C:\Program Files\E2E App'
proposes '%LocalAppData%\Programs\E2E App' 'C:\users\'"$user"'\AppData\Local\Programs\E2E App' --elevation user
# The registry edits below reach Wine only once the session that the proposals started has ended and saved it.
wine_idle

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
  expect_same_file "$payload/%ProgramFiles%/E2E App/e2e-programfiles.txt" "$programs/E2E App/e2e-programfiles.txt"
  [ ! -e "$programs (x86)/E2E App" ] || fail "%ProgramFiles% went to the 32-bit program folder"
  expect_same_file "$payload/%LocalAppData%/E2E App/e2e-localappdata.txt" "$local_app_data/E2E App/e2e-localappdata.txt"
  rm -r "$programs/E2E App" "$local_app_data/E2E App"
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
