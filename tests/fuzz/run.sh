#!/usr/bin/env bash
# Runs one libFuzzer target for the given seconds over its own corpus beside it (build/fuzz/corpus/NAME), seeding
# the corpus on first use: the installer target's with whole installers (choices, settings block, archive) from
# jlha archives and from our own builder, the archive import's with jlha archives of every header level, the
# identity target's with the stub, an installer's image and an icon file, and the encoder round trip's with texts,
# random bytes and runs under several choices. Exits non-zero when the target finds a fault; the fault's input is
# kept beside the target.
#
# Usage: tests/fuzz/run.sh TARGET [SECONDS]     (CTest runs it for each target of the fuzz build, label fuzz)
set -euo pipefail
target=$(realpath "$1")
seconds=${2:-60}
cd "$(dirname "$0")/../.."
build=$(dirname "$target")
name=$(basename "$target")
max_len=65536

# Whether every tool (a name) and build (a path) given is there. A seed that needs one the machine lacks is left
# out; under CI, where scripts/setup.sh and scripts/build.sh provide them all, that fails the run, and the corpus
# goes, to be seeded whole next time.
available() {
  local missing=() thing
  for thing in "$@"; do
    case $thing in
      */*) [ -e "$thing" ] ;;
      *) command -v "$thing" >/dev/null ;;
    esac || missing+=("$thing")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "${missing[*]} missing: the corpus of $name is seeded without what needs it" >&2
  if [ -n "${CI:-}" ]; then
    rm -rf "$corpus"
    exit 1
  fi
  return 1
}

# installer_fuzz reads four choice bytes (flags, attribute restore, platform, answers), the settings block's
# text fields (594 bytes) and then the archive. Every seed stays within the length limit.
seed_installers() {
  local corpus=$1 work
  work=$(mktemp -d)
  cp -r sample "$work/"
  printf 'Install the sample?' > "$work/!"
  printf '$WindowTitle=Fuzz\r\n$InstallDir=%%WORK%%\\fuzz\r\n$Flag=18\r\n' > "$work/\$"
  head -c 20000 /dev/urandom > "$work/random.bin"
  for _ in $(seq 2000); do echo 'a line that repeats'; done > "$work/runs.txt"
  # Two files alike that do not repeat within themselves: a solid archive codes the second (shorter by a line, so
  # that what it shares lies at the same or a later place in the first) as matches into the first.
  head -c 3000 /dev/urandom | base64 > "$work/words1.txt"
  tail -n +2 "$work/words1.txt" > "$work/words2.txt"
  local fields
  fields=$(mktemp)
  python3 - "$fields" <<'PY'
import sys
# TitleField 41, InstallTitleField 41, InstallDir 256, Command 256 (the reserved bytes follow in the input).
block = b'Fuzz'.ljust(41, b'\0') + b''.ljust(41, b'\0') + b'C:\\Fuzz'.ljust(256, b'\0') + b'setup.exe /q'.ljust(256, b'\0')
open(sys.argv[1], 'wb').write(block)
PY
  # Names that meet the links and the FIFO the target plants (platform bit 5), read strictly (bit 4) or not.
  mkdir -p "$work/link" "$work/dangling"
  echo 'through a link' > "$work/link/x.txt"
  echo 'into a FIFO' > "$work/fifo"
  echo 'at a dangling link' > "$work/dangling/y.txt"
  local i=0
  if available jlha; then
    for method in 5 6 7; do
      (cd "$work" && jlha "c2o$method" "seed$method.lzh" '!' '$' sample runs.txt random.bin link fifo dangling >/dev/null)
      for choice in '\x00\x00\x00\x00' '\x06\x2f\x05\x12' '\x0b\x00\x0a\x2d' '\x02\x00\x30\x00' '\x0a\x2f\x20\x12'; do
        { printf "$choice"; cat "$fields"; cat "$work/seed$method.lzh"; } | head -c "$max_len" > "$corpus/jlha-lh$method-$i"
        i=$((i + 1))
      done
    done
  fi
  # Archives of our own builder too, whose blocks and codes differ from jlha's, and solid ones, whose matches reach
  # into the entries before them; only the archive behind the stub.
  if available build/host/mksfx build/win32/sfx.exe; then
    for method in 5 6 7; do
      for solid in "" --solid; do
        local built offset name=mksfx-lh$method${solid:+-solid}
        built=$(build/host/mksfx build -o "$work/$name.exe" --stub build/win32/sfx.exe --method "lh$method" \
          --level best $solid --question 'Install the sample?' -C "$work" sample runs.txt words1.txt words2.txt random.bin) || continue
        offset=$(echo "$built" | sed -n 's/.*at offset \([0-9]*\).*/\1/p')
        { printf '\x06\x2f\x05\x12'; cat "$fields"; tail -c +$((offset + 1)) "$work/$name.exe"; } |
          head -c "$max_len" > "$corpus/$name"
      done
    done
  fi
  rm -rf "$work" "$fields"
}

# identity_fuzz reads PE images and icon files: the stub, the image in front of an installer's archive with every
# part of the identity, and an icon file.
seed_identities() {
  local corpus=$1 work built offset
  work=$(mktemp -d)
  available convert &&
    convert -size 48x48 xc:'#2040C0' -define icon:auto-resize=48,16 "$work/app.ico" && cp "$work/app.ico" "$corpus/icon"
  if available build/host/mksfx build/win32/sfx.exe; then
    cp build/win32/sfx.exe "$corpus/stub"
    echo seed > "$work/readme.txt"
    built=$(build/host/mksfx build -o "$work/setup.exe" --stub build/win32/sfx.exe --codepage 932 --elevation user \
      --icon "$work/app.ico" --version-info ProductName=Fuzz --version-info FileVersion=1.2.3.4 "$work/readme.txt")
    offset=$(echo "$built" | sed -n 's/.*at offset \([0-9]*\).*/\1/p')
    head -c "$offset" "$work/setup.exe" > "$corpus/installer"
  fi
  rm -rf "$work"
}

# archive_import_fuzz reads an archive as `mksfx build --archive` takes it: jlha's of header levels 0, 1 and 2.
seed_archives() {
  local corpus=$1 work level
  work=$(mktemp -d)
  cp -r sample "$work/"
  head -c 3000 /dev/urandom > "$work/random.bin"
  if available jlha; then
    for level in 0 1 2; do
      (cd "$work" && jlha "c${level}o5" "level$level.lzh" sample random.bin >/dev/null) &&
        head -c "$max_len" "$work/level$level.lzh" > "$corpus/jlha-level$level"
    done
  fi
  rm -rf "$work"
}

# encoder_roundtrip_fuzz reads four choice bytes (method, level, solid and entry count; chunk size; threads, copies
# and pieces; the last entry's name), a name byte and a length for each other entry, then the entries' bytes: here
# text, random bytes and runs under choices of every method, level and feeding, a folder among them, and an entry
# that fills the stub's window more than once.
seed_encoder() {
  python3 - "$1" README.md docs/architecture.md <<'PY'
import random, sys
corpus, text = sys.argv[1], b''.join(open(path, 'rb').read() for path in sys.argv[2:])
random_bytes = bytes(random.Random(19).randrange(256) for _ in range(1500))
runs = b'a line that repeats\n' * 100
# Name bytes: .txt, .bin and .dat files, and a folder.
txt, bin, dat, folder = 0x04, 0x09, 0x0E, 0x30
# method (0 stored, 1..3 lh5..lh7), level (0 fast, 1 normal, 2 best), solid, chunk byte, feeding byte, entries
seeds = [(3, 2, 1, 0x00, 0x00, [(text[:4000], txt), (random_bytes, bin), (runs, dat)]),
         (1, 0, 0, 0x2F, 0x11, [(text[4000:7000], txt), (runs, dat)]),
         (2, 1, 1, 0x7A, 0x0B, [(text[:3000], txt), (text[1000:4000], txt + 1), (random_bytes, bin), (runs, dat)]),
         (0, 0, 0, 0x00, 0x00, [(text[:2000], txt), (b'', folder), (random_bytes, bin)]),
         (3, 1, 0, 0xC3, 0x4E, [(text[:4000], txt)]),
         (3, 0, 1, 0x51, 0x2D, [(text[:2000], txt), (b'', folder), (runs, dat), (text[:1500], txt), (random_bytes, bin)]),
         (2, 0, 0, 0x00, 0x0C, [(text[:22000], txt)])]
for i, (method, level, solid, chunk, feeding, entries) in enumerate(seeds):
    seed = bytes([method | level << 2 | solid << 4 | (len(entries) - 1) << 5, chunk, feeding, entries[-1][1]])
    for data, name in entries[:-1]:
        seed += bytes([name, len(data) & 0xFF, len(data) >> 8])
    seed += b''.join(data for data, _ in entries)
    open(f'{corpus}/seed{i}', 'wb').write(seed)
PY
}

corpus=$build/corpus/$name
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  [ "$name" = installer_fuzz ] && seed_installers "$corpus"
  [ "$name" = identity_fuzz ] && seed_identities "$corpus"
  [ "$name" = archive_import_fuzz ] && seed_archives "$corpus"
  [ "$name" = encoder_roundtrip_fuzz ] && seed_encoder "$corpus"
fi
echo "fuzzing $name for ${seconds}s"
status=0
"$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$build/" "$corpus" 2>"$build/$name.log" || status=1
[ $status -ne 0 ] && tail -n 40 "$build/$name.log"
grep -E '^#[0-9]+.*(DONE|pulse)' "$build/$name.log" | tail -n 1 || true
exit $status
