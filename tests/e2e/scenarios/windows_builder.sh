# mksfx.exe, the builder for Windows, under Wine's 64-bit loader: a static x86-64 program that imports only system
# DLLs. From the same files and SOURCE_DATE_EPOCH it makes the installer that mksfx makes on Linux, byte for byte:
# trees with names in several scripts at code pages 1252, 1251, 932 and utf-8, with and without the identity options,
# a script and a question, and an existing archive. Its list and test print what mksfx's print, its extract writes
# the same tree with the same times, and it refuses what mksfx refuses in the same words. Its extract stays inside
# the folder: a link to a folder there is refused, a hard link is broken rather than written through, and a file
# whose crc fails is removed, since this run made it.
[ -f "$MKSFX_EXE" ] || fail "missing $MKSFX_EXE (scripts/build.sh builds it)"
x86_64-w64-mingw32-objdump -f "$MKSFX_EXE" | grep -q 'file format pei-x86-64' || fail "mksfx.exe is no x86-64 program"
dlls=$(x86_64-w64-mingw32-objdump -p "$MKSFX_EXE" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
expect_equal "the DLLs mksfx.exe needs" "$dlls" "kernel32.dll msvcrt.dll shell32.dll "

export SOURCE_DATE_EPOCH=1700000000
stub=$(windows_path "$STUB")
cd "$E2E_TMP"
convert -size 64x64 xc:'#C04020' -define icon:auto-resize=64,32,16 app.ico

# Both builders run on the same tree, in the same folder; prints mksfx.exe's output, CR LF made LF.
windows_mksfx() { wine "$MKSFX_EXE" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
linux_mksfx() { "$MKSFX" "$@" 2>&1; }
# same_build NAME [options]: both builders make NAME.exe from the options; the installers must be equal.
same_build() {
  local name=$1; shift
  linux_mksfx build -o "linux-$name.exe" --stub "$STUB" "$@" >/dev/null || fail "mksfx failed for $name"
  windows_mksfx build -o "$name.exe" --stub "$stub" "$@" >/dev/null || fail "mksfx.exe failed for $name"
  cmp "linux-$name.exe" "$name.exe" >&2 || fail "mksfx.exe made another $name.exe than mksfx"
}

# A tree of every kind of entry: names beyond ASCII, a folder, a read-only file, a hidden file (Windows' view of a
# dot file, which must not change the installer), one file large enough to compress in chunks on several threads.
mkdir -p common/Ünïcødé common/data
echo "café" > common/Café.txt
echo "naïve" > common/Ünïcødé/naïve.txt
echo "hidden" > common/.profile
seq 1 400000 > common/data/numbers.txt
head -c 70000 /dev/urandom > common/data/random.bin
echo "kept" > common/data/read-only.txt
chmod a-w common/data/read-only.txt
touch -d '2020-02-29 12:34:56.789' common/Café.txt
echo 'Title=Sëtup' > setup.txt

for codepage in 1252 1251 932 utf-8; do
  rm -rf "tree-$codepage" && cp -a common "tree-$codepage"
  # Latin letters beyond ASCII are no part of 1251 and 932.
  [ "$codepage" = 1251 ] || [ "$codepage" = 932 ] && rm -rf "tree-$codepage/Ünïcødé" "tree-$codepage/Café.txt"
  case $codepage in
    1251) mkdir -p "tree-$codepage/Привет" && echo "мир" > "tree-$codepage/Привет/мир.txt" ;;
    932) mkdir -p "tree-$codepage/機能" && echo "表" > "tree-$codepage/機能/表.txt" && echo "ソ" > "tree-$codepage/ソフト.txt" ;;
    utf-8) echo "😀" > "tree-$codepage/😀 Ωmega 日本.txt" ;;
  esac
done
same_build plain --threads 3 -C tree-1252 .
same_build cp1252 --codepage 1252 --title "Tëst" --dir 'C:\Prögram' --check-word --restore-attributes --threads 2 \
  --question "Inställiëren?" --script setup.txt -C tree-1252 .
same_build cp1251 --codepage 1251 --elevation user --title "Тест" --method lh6 --level fast -C tree-1251 .
same_build cp932 --codepage 932 --elevation highest --title "テスト" --version-info ProductName=製品 -C tree-932 .
same_build utf8 --codepage utf-8 --icon app.ico --version-info 'ProductName=Tëst 😀' --version-info FileVersion=1.2.3.4 \
  --version-info LegalCopyright='© 2024 Tarnwick' --level best -C tree-utf-8 .
# Absolute Windows paths: a drive letter, backslashes, a folder given with a backslash at its end.
windows_mksfx build -o "$(windows_path "$E2E_TMP/absolute.exe")" --stub "$stub" --threads 3 \
  -C "$(windows_path "$E2E_TMP/tree-1252")\\" . >/dev/null || fail "mksfx.exe failed on absolute paths"
cmp absolute.exe plain.exe >&2 || fail "mksfx.exe made another installer from absolute paths"
# Paths past Windows' 260 characters: the tree, the installer and the folder it extracts into lie that deep.
deep=$E2E_TMP/$(printf 'a-folder-whose-name-takes-fifty-characters-%07d/' 1 2 3 4 5 6)
mkdir -p "$deep" && cp -a tree-1252 "$deep/tree"
[ "$(windows_path "$deep/tree/Ünïcødé/naïve.txt" | wc -m)" -gt 330 ] || fail "the deep path is not long enough"
windows_mksfx build -o "$(windows_path "$deep/deep.exe")" --stub "$stub" --threads 3 -C "$(windows_path "$deep/tree")" . \
  >/dev/null || fail "mksfx.exe failed on paths longer than 260"
cmp "$deep/deep.exe" plain.exe >&2 || fail "mksfx.exe made another installer from paths longer than 260"
windows_mksfx test "$(windows_path "$deep/deep.exe")" >/dev/null || fail "mksfx.exe test failed on a long path"
windows_mksfx extract --yes -C "$(windows_path "$deep/out")" "$(windows_path "$deep/deep.exe")" >/dev/null ||
  fail "mksfx.exe extract failed into a long path"
diff -r "$deep/out" tree-1252 >&2 || fail "mksfx.exe extracted another tree into a long path"
(cd tree-1252 && jlha c2o7q ../existing.lzh Café.txt data/numbers.txt >/dev/null) || fail "jlha failed"
same_build archive --archive existing.lzh --check-word
# Solid: the same order of entries and the same window on both, read in pieces on both.
same_build solid --solid --codepage utf-8 --threads 2 -C tree-utf-8 .

# list, test and extract: the same words and the same tree, with Windows' separators in the paths they print.
for name in plain cp1252 cp1251 cp932 utf8 archive solid; do
  for command in list test; do
    windows=$(windows_mksfx "$command" "$name.exe") || fail "mksfx.exe $command $name.exe failed"
    linux=$(linux_mksfx "$command" "$name.exe") || fail "mksfx $command $name.exe failed"
    expect_equal "mksfx.exe $command $name.exe" "$windows" "$linux"
  done
  windows=$(windows_mksfx extract --yes -C "windows-$name" "$name.exe") || fail "mksfx.exe extract $name.exe failed"
  linux=$(linux_mksfx extract --yes -C "linux-$name" "$name.exe") || fail "mksfx extract $name.exe failed"
  expect_equal "mksfx.exe extract $name.exe" "$(printf '%s' "$windows" | sed 's/windows-/linux-/g' | tr '\\' '/')" "$linux"
  diff -r "windows-$name" "linux-$name" >&2 || fail "mksfx.exe extracted another tree from $name.exe"
  # Folders get the time they were made; files their entries'.
  expect_equal "times and sizes of $name.exe's files" "$(cd "windows-$name" && find . -type f -printf '%p %s %T@\n' | sort)" \
    "$(cd "linux-$name" && find . -type f -printf '%p %s %T@\n' | sort)"
done

# The same refusals in the same words (paths aside) and with the same status.
echo "a" > "tree-1252/ā best fit.txt"
windows=$(windows_mksfx build -o refused.exe --stub "$stub" -C tree-1252 .) && fail "mksfx.exe took a name 1252 lacks"
linux=$(linux_mksfx build -o refused.exe --stub "$STUB" -C tree-1252 .) && fail "mksfx took a name 1252 lacks"
expect_equal "the refusal of a best-fit name" "$(printf '%s' "$windows" | tr '\\' '/')" "$linux"
[ ! -e refused.exe ] || fail "a refused build left an installer"
rm "tree-1252/ā best fit.txt"
status=0
windows_mksfx build -o x.exe --elevation none -C tree-1252 . >/dev/null || status=$?
expect_equal "the status of a usage error" "$status" 2

# Extraction into a folder that holds a link to a folder outside and a hard link to a file outside.
mkdir -p outside guarded
echo "outside" > outside/Café.txt
touch -d 2000-01-01 outside/Café.txt
ln outside/Café.txt guarded/Café.txt
ln -s ../outside guarded/Ünïcødé
windows_mksfx extract --yes --overwrite -C guarded cp1252.exe > guarded.log && fail "mksfx.exe extract succeeded past a link"
grep -qF 'guarded\Ünïcødé is a reparse point, never followed' guarded.log || fail "no refusal: $(cat guarded.log)"
expect_equal "the file outside" "$(cat outside/Café.txt)" "outside"
[ ! -e outside/naïve.txt ] || fail "mksfx.exe wrote through the link"
expect_equal "the file replaced inside" "$(cat guarded/Café.txt)" "café"

# A file whose crc fails is removed: this run made it.
linux_mksfx build -o damaged.exe --stub "$STUB" --method lh0 -C tree-1252/Ünïcødé . >/dev/null
size=$(stat -c %s damaged.exe)
patch_byte damaged.exe $((size - 4))
windows_mksfx extract -C damaged damaged.exe > damaged.log && fail "mksfx.exe extract took a damaged entry"
grep -q 'CRC ERROR' damaged.log || fail "no crc error: $(cat damaged.log)"
[ ! -e damaged/naïve.txt ] || fail "the damaged file stayed"

# The release archives that scripts/package.sh makes: each holds its mksfx, the stub and the README in one folder,
# and the Windows one's mksfx.exe finds the stub beside it.
version=$(sed -n 's/^mksfx (Tarnwick SFX) //p' <<<"$(linux_mksfx --version)")
for build in "$E2E_HOST_BUILD" "$E2E_WIN64_BUILD"; do
  cpack --config "$build/CPackConfig.cmake" -B "$E2E_TMP/release" >/dev/null || fail "cpack failed in $build"
done
expect_equal "the Linux archive" "$(tar tzf "release/tarnwick-sfx-$version-linux-x86_64.tar.gz" | sort | tr '\n' ' ')" \
  "tarnwick-sfx-$version-linux-x86_64/LICENSE tarnwick-sfx-$version-linux-x86_64/README.md tarnwick-sfx-$version-linux-x86_64/mksfx tarnwick-sfx-$version-linux-x86_64/mksfx.1 tarnwick-sfx-$version-linux-x86_64/sfx.exe "
unzip -q "release/tarnwick-sfx-$version-windows-x86_64.zip" -d release
expect_equal "the Windows archive" "$(cd release && find "tarnwick-sfx-$version-windows-x86_64" -type f | sort | tr '\n' ' ')" \
  "tarnwick-sfx-$version-windows-x86_64/LICENSE tarnwick-sfx-$version-windows-x86_64/README.md tarnwick-sfx-$version-windows-x86_64/mksfx.exe tarnwick-sfx-$version-windows-x86_64/sfx.exe "
wine "release/tarnwick-sfx-$version-windows-x86_64/mksfx.exe" build -o released.exe --threads 3 -C tree-1252 . >/dev/null ||
  fail "the released mksfx.exe failed"
cmp released.exe plain.exe >&2 || fail "the released mksfx.exe made another installer"
