#!/usr/bin/env bash
# Compressed size and speed of mksfx's encoder against jlha (-lh5-, -lh6-, -lh7-), gzip -9 and xz -6 on the
# benchmark corpora, in one run; prints a table, never fails.
# Usage: bench/encode_bench.sh [runs]   (best time of runs, default 1; corpora and builds are kept in build/bench)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench
runs=${1:-1}
threads=$(nproc)
# shellcheck source=corpus.sh
source "$root/bench/corpus.sh"

cmake -S "$root" -B "$work/mksfx" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build "$work/mksfx" -j2 --target mksfx >/dev/null || { echo "encode_bench: the build failed"; exit 0; }
mksfx=$work/mksfx/mksfx
make_corpora "$work/corpus"
out=$work/encode
mkdir -p "$out"
head -c 2048 /dev/zero >"$out/stub.exe"  # mksfx needs a stub; only the archive behind it is counted

# Wall and processor seconds of the run with the best wall time of $runs runs of a command, as "wall cpu"; the
# command's standard output goes to $out/last. On a shared machine the processor time shows what the wall time hides.
best_time() {
  local best="" cpu="" wall used
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %U %S" -o "$out/time" "$@" >"$out/last" 2>/dev/null || { echo "failed failed"; return; }
    read -r wall user system <"$out/time"
    used=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; cpu=$used; fi
  done
  echo "$best $cpu"
}

rate() { awk -v b="$1" -v s="$2" 'BEGIN { if (s == "failed" || s <= 0) print "-"; else printf "%.1f", b / s / 1e6 }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b <= 0) print "-"; else printf "%.2f", 100 * a / b }'; }
versus() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b <= 0) print "-"; else printf "%+.2f", 100 * (a - b) / b }'; }

row() {  # corpus, tool, setting, threads, packed bytes, "wall cpu" seconds, input bytes, reference bytes
  local wall=${6% *} cpu=${6#* }
  printf '%-8s %-6s %-12s %7s %12s %8s%% %9s %8s %9s %10s\n' "$1" "$2" "$3" "$4" "${5:--}" "$(share "$5" "$7")" \
    "$(rate "$7" "$wall")" "$cpu" "$(rate "$7" "$cpu")" "$(versus "$5" "$8")"
}

printf '%-8s %-6s %-12s %7s %12s %9s %9s %8s %9s %10s\n' corpus tool setting threads bytes ratio MB/s cpu-s cpu-MB/s \
  vs-jlha
for corpus in text binary random; do
  file=$(ls "$work/corpus" | grep "^$corpus\.")
  input=$work/corpus/$file
  size=$(stat -c %s "$input")
  smallest=""
  for digit in 5 6 7; do
    archive=$out/$corpus-jlha-lh$digit.lzh
    rm -f "$archive"
    t=$(cd "$work/corpus" && best_time jlha c2o$digit "$archive" "$file")
    packed=$(stat -c %s "$archive" 2>/dev/null)
    if [ -n "$packed" ] && { [ -z "$smallest" ] || [ "$packed" -lt "$smallest" ]; }; then smallest=$packed; fi
    row "$corpus" jlha "lh$digit" 1 "$packed" "$t" "$size" ""
  done
  t=$(best_time gzip -9c "$input"); packed=$(stat -c %s "$out/last")
  row "$corpus" gzip "-9" 1 "$packed" "$t" "$size" "$smallest"
  t=$(best_time xz -6c -T1 "$input"); packed=$(stat -c %s "$out/last")
  row "$corpus" xz "-6" 1 "$packed" "$t" "$size" "$smallest"
  for setting in lh7:fast lh7:normal lh7:best lh6:normal lh6:best lh5:normal lh5:best; do
    method=${setting%%:*}
    level=${setting##*:}
    counts=$threads
    # Single-thread figures for -lh7-, every core for all.
    [ "$method" = lh7 ] && counts="1 $threads"
    for n in $counts; do
      t=$(best_time "$mksfx" build -o "$out/setup.exe" --stub "$out/stub.exe" --method "$method" --level "$level" \
        --threads "$n" -C "$work/corpus" "$file")
      packed=$(sed -n 's/.*archive of \([0-9]*\) bytes.*/\1/p' "$out/last")
      row "$corpus" mksfx "$method $level" "$n" "$packed" "$t" "$size" "$smallest"
    done
  done
done
echo "(bytes: the archive, headers included; ratio: of the 40 MiB input; MB/s: input per wall second, best of $runs;"
echo " cpu-s: processor seconds of that run, user and system; cpu-MB/s: input per processor second;"
echo " vs-jlha: size against jlha's smallest archive of the corpus; $threads threads = every core)"
exit 0
