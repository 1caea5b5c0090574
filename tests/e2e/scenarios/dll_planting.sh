# DLLs planted beside an installer, as anyone may drop them into a downloads folder, stay unloaded: they are named
# like DLLs that Windows loads on demand and that are no KnownDLLs (the dialog's themes, the chooser's drawing), and
# Wine is told to prefer native DLLs of those names, as Windows would take them from the program's folder. The
# folder is the current directory too. A program that leaves the DLL search as it is (the test driver, copied
# into the folder) loads the planted DLL first, which shows that the plant works under this Wine.
dll_marker=$E2E_WIN32_BUILD/dll_marker.dll
[ -f "$dll_marker" ] || fail "missing $dll_marker (build it first, see tests/e2e/run.sh)"
downloads=$E2E_TMP/downloads
mkdir "$downloads"
make_readme_installer planted --title "E2E Test" --dir 'C:\Planted'
mv "$E2E_TMP/planted.exe" "$downloads/"
planted=(uxtheme msimg32)
for name in "${planted[@]}"; do cp "$dll_marker" "$downloads/$name.dll"; done
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(IFS=,; echo "${planted[*]}")=n,b"
cd "$downloads"

cp "$UIDRIVER" "$downloads/control.exe"
for name in "${planted[@]}"; do
  timeout "$E2E_PROCESS_SECONDS" wine "$downloads/control.exe" load "$name.dll" || fail "the driver cannot load $name.dll"
  [ -f "$downloads/$name.dll.loaded" ] || fail "the planted $name.dll was not taken by a program beside it"
done
rm "$downloads"/*.loaded "$downloads/control.exe"

# planted_loaded WHEN: fails when a planted DLL was loaded, naming it and the program that loaded it.
planted_loaded() {
  local loaded
  loaded=$(cd "$downloads" && for record in *.loaded; do
    if [ -f "$record" ]; then echo "${record%.loaded} by $(cat "$record")"; fi
  done)
  expect_equal "planted DLLs loaded $1" "$loaded" ""
}

chooser="Extracting directory"
start_installer "$downloads/planted.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
planted_loaded "with the dialog open"
drive press "E2E Test" 104
drive wait "$chooser" "$E2E_WINDOW_MS" 1121 >/dev/null || fail "no chooser"
screenshot "$E2E_NAME"
planted_loaded "with the chooser open"
drive press "$chooser" 2
drive gone "$chooser" 10000 || fail "the chooser stayed open"
drive close "E2E Test"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 0
planted_loaded "by the end"
