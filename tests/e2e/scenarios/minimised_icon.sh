# The minimised dialog shows the program icon: Wine draws a minimised window as a short title bar, with the
# window's icon at its left; its 16 x 16 image from the stub's resources must be there pixel for pixel.
make_readme_installer minimised --title "E2E Test" --dir 'C:\Minimised'
start_installer "$E2E_TMP/minimised.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
normal=$(drive rect "E2E Test" | tr -d '\r')
drive minimize "E2E Test"
convert "$E2E_ROOT/src/ui/icon.ico[1]" "$E2E_TMP/icon.txt"
# holds_icon BAR: the opaque pixels of the icon lie somewhere in BAR (ImageMagick's txt form) unchanged.
holds_icon() {
  python3 - "$E2E_TMP/icon.txt" "$1" <<'PY'
import re, sys
def pixels(path):
    out = {}
    for line in open(path):
        m = re.match(r'(\d+),(\d+):.*?(#[0-9A-Fa-f]{6,8})', line)
        if m: out[(int(m[1]), int(m[2]))] = m[3].upper()
    return out
icon, bar = pixels(sys.argv[1]), pixels(sys.argv[2])
opaque = {p: c[:7] for p, c in icon.items() if len(c) == 7 or c[7:] == 'FF'}
width = max(x for x, _ in bar) + 1; height = max(y for _, y in bar) + 1
ok = any(all(bar.get((x + dx, y + dy), '')[:7] == c for (x, y), c in opaque.items())
         for dx in range(width - 15) for dy in range(height - 15))
sys.exit(0 if ok else 1)
PY
}
found=no
for _ in $(seq 20); do
  sleep 0.3
  rect=$(drive rect "E2E Test" | tr -d '\r')
  [ "$rect" != "$normal" ] || continue
  read -r left top width height <<<"$rect"
  screenshot minimised_icon
  convert "$E2E_SHOTS/minimised_icon.png" -crop "${width}x${height}+${left}+${top}" +repage "$E2E_TMP/bar.txt"
  holds_icon "$E2E_TMP/bar.txt" && { found=yes; break; }
done
expect_equal "the program icon in the minimised dialog" "$found" yes
drive close "E2E Test"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 0
