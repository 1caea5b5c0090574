# The minimised dialog shows the program icon: its 16 x 16 image from the stub's resources.
make_readme_installer minimised --title "E2E Test" --dir 'C:\Minimised'
expect_minimised_icon "$E2E_TMP/minimised.exe" "$E2E_ROOT/src/ui/icon.ico[1]"
