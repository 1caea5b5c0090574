# --icon: the installer's own icon, a 256 x 256 PNG image with 32 x 32 and 16 x 16 bitmaps, replaces the stub's;
# the minimised dialog shows its 16 x 16 image.
convert -size 256x256 xc:'#20C040' -fill '#C02080' -draw 'rectangle 64,64 191,191' \
  -define icon:auto-resize=256,32,16 "$E2E_TMP/app.ico"
make_readme_installer custom --title "E2E Test" --dir 'C:\Custom' --icon "$E2E_TMP/app.ico"
"$MKSFX" list "$E2E_TMP/custom.exe" | grep -qx 'icon:            256x256 32-bit, 32x32 32-bit, 16x16 32-bit' ||
  fail "list does not show the icon's three images"
expect_minimised_icon "$E2E_TMP/custom.exe" "$E2E_TMP/app.ico[2]"
