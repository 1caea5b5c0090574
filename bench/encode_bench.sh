#!/usr/bin/env bash
# Compressed size, speed and peak memory of mksfx's encoder against jlha (-lh5-, -lh6-, -lh7-), gzip -9 and xz -6 on
# the benchmark corpora (text, binaries, random bytes, a tree of many small files), solid and not, in one run; then
# mksfx on a file of 4 GiB - 1 bytes for its memory. Prints a table, never fails.
# Usage: bench/encode_bench.sh [runs]   (best time of runs, default 1; corpora and builds are kept in build/bench)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench
runs=${1:-1}
# shellcheck source=corpus.sh
source "$root/bench/corpus.sh"

cmake -S "$root" -B "$work/mksfx" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build "$work/mksfx" -j2 --target mksfx >/dev/null || { echo "encode_bench: the build failed"; exit 0; }
mksfx=$work/mksfx/mksfx
make_corpora "$work/corpus"
out=$work/encode
mkdir -p "$out"
head -c 2048 /dev/zero >"$out/stub.exe"  # mksfx needs a stub; only the archive behind it is counted

# Wall and processor seconds and peak resident kilobytes of the run with the best wall time of $runs runs of a
# command, as "wall cpu peak"; its standard output goes to $out/last. On a shared machine the processor time shows
# what the wall time hides.
best_time() {
  local best="" cpu="" peak="" wall user system kb used
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %U %S %M" -o "$out/time" "$@" >"$out/last" 2>/dev/null || { echo "failed failed -"; return; }
    read -r wall user system kb <"$out/time"
    used=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; cpu=$used; peak=$kb; fi
  done
  echo "$best $cpu $peak"
}

rate() { awk -v b="$1" -v s="$2" 'BEGIN { if (s == "failed" || s <= 0) print "-"; else printf "%.1f", b / s / 1e6 }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b <= 0) print "-"; else printf "%.2f", 100 * a / b }'; }
versus() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b <= 0) print "-"; else printf "%+.2f", 100 * (a - b) / b }'; }
mebibytes() { awk -v k="$1" 'BEGIN { if (k == "-" || k == "") print "-"; else printf "%.0f", k / 1024 }'; }

row() {  # corpus, tool, setting, threads, packed bytes, "wall cpu peak", input bytes, reference bytes
  local wall cpu peak
  read -r wall cpu peak <<<"$6"
  printf '%-7s %-6s %-17s %7s %12s %7s%% %7s %8s %8s %8s %8s\n' "$1" "$2" "$3" "$4" "${5:--}" "$(share "$5" "$7")" \
    "$(rate "$7" "$wall")" "$cpu" "$(rate "$7" "$cpu")" "$(mebibytes "$peak")" "$(versus "$5" "$8")"
}

# The archive's size from mksfx's summary line.
packed_by_mksfx() { sed -n 's/.*archive of \([0-9]*\) bytes.*/\1/p' "$out/last"; }

printf '%-7s %-6s %-17s %7s %12s %8s %7s %8s %8s %8s %8s\n' corpus tool setting threads bytes ratio MB/s cpu-s \
  cpu-MB/s peak-MiB vs-jlha
for corpus in text binary random tree; do
  if [ "$corpus" = tree ]; then
    what=tree
    size=$(find "$work/corpus/tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  else
    what=$(ls "$work/corpus" | grep "^$corpus\.")
    size=$(stat -c %s "$work/corpus/$what")
  fi
  smallest=""
  for digit in 5 6 7; do
    archive=$out/$corpus-jlha-lh$digit.lzh
    rm -f "$archive"
    # jlha packs a folder with everything below it, as mksfx does.
    t=$(cd "$work/corpus" && best_time jlha c2o$digit "$archive" "$what")
    packed=$(stat -c %s "$archive" 2>/dev/null)
    if [ -n "$packed" ] && { [ -z "$smallest" ] || [ "$packed" -lt "$smallest" ]; }; then smallest=$packed; fi
    row "$corpus" jlha "lh$digit" 1 "$packed" "$t" "$size" ""
  done
  # gzip and xz see one stream: the tree goes through tar first, which makes them solid.
  for tool in "gzip -9" "xz -6 -T1"; do
    t=$(best_time sh -c "tar -cf - -C '$work/corpus' '$what' | $tool -c")
    packed=$(stat -c %s "$out/last")
    row "$corpus" "${tool%% *}" "${tool#* }$([ "$corpus" = tree ] && echo ' tar')" 1 "$packed" "$t" "$size" "$smallest"
  done
  settings="lh7:fast lh7:normal lh7:best lh6:normal lh6:best lh5:normal lh5:best"
  # Solid rows only where there are many files: one file is one entry either way.
  [ "$corpus" = tree ] && settings="$settings lh7:fast:solid lh7:normal:solid lh7:best:solid"
  for setting in $settings; do
    IFS=: read -r method level solid <<<"$setting"
    counts=2
    # One and two threads for -lh7-.
    [ "$method" = lh7 ] && counts="1 2"
    for n in $counts; do
      t=$(best_time "$mksfx" build -o "$out/setup.exe" --stub "$out/stub.exe" --method "$method" --level "$level" \
        ${solid:+--solid} --threads "$n" -C "$work/corpus" "$what")
      row "$corpus" mksfx "$method $level${solid:+ solid}" "$n" "$(packed_by_mksfx)" "$t" "$size" "$smallest"
    done
  done
done

# Memory does not grow with the input: a sparse file of 4 GiB - 1 bytes (zeros), the largest an entry holds.
large=$out/zeros-4g.bin
[ -f "$large" ] || truncate -s 4294967295 "$large"
for level in fast normal best; do
  t=$(best_time "$mksfx" build -o "$out/setup.exe" --stub "$out/stub.exe" --level "$level" --threads 2 "$large")
  row zeros mksfx "lh7 $level" 2 "$(packed_by_mksfx)" "$t" 4294967295 ""
done
rm -f "$out/setup.exe"

echo "(bytes: the archive, headers included; ratio: of the input (40 MiB, the tree's files 120 MiB, zeros 4 GiB - 1);"
echo " MB/s: input per wall second, best of $runs; cpu-s: processor seconds of that run, user and system; cpu-MB/s:"
echo " input per processor second; peak-MiB: the largest resident size; vs-jlha: size against jlha's smallest archive"
echo " of the corpus. gzip and xz pack the tree as one tar stream, as solid as can be)"
exit 0
