#!/usr/bin/env bash
# Decode throughput of our core against lhasa and 7-Zip on the same jlha archives; prints figures, never fails.
# Usage: bench/decode_bench.sh [runs]    best wall time of runs (default 3)
#        bench/decode_bench.sh --count   instructions executed instead of time (valgrind's callgrind)
# Corpora, archives and builds are kept in build/bench.
#
# Our core comes in three builds: -O2 for x86-64; the stub's own flags (-Os, the decoder's hot files -O2,
# no exceptions) for x86-64; and the stub's flags for i686, the stub's processor, as a 32-bit host program.
# The i686 build is timed only where the kernel runs 32-bit programs itself: under an emulator (qemu through
# binfmt_misc) the times would mean nothing. Instruction counts mean the same either way.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench
mode=time
runs=3
if [ "${1:-}" = --count ]; then mode=count; else runs=${1:-3}; fi
# shellcheck source=corpus.sh
source "$root/bench/corpus.sh"

# build_core NAME ARCH_FLAGS CMAKE_ARGS...: the core library and the benchmark driver.
build_core() {
  local name=$1 arch=$2 dir=$work/$1
  shift 2
  cmake -S "$root" -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$arch" "$@" >/dev/null &&
    cmake --build "$dir" -j2 --target sfxcore >/dev/null &&
    # shellcheck disable=SC2086
    g++ $arch -std=c++20 -O2 -I"$root/src" "$root/bench/decode_bench.cpp" "$dir/libsfxcore.a" -o "$dir/decode_bench"
}
# Windows code is not position-independent, so neither is the i686 build.
i686_flags="-m32 -fno-pie -no-pie"
build_core core-O2 "" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" || { echo "decode_bench: the -O2 build failed"; exit 0; }
build_core core-stub "" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" -DSFX_STUB_FLAGS=ON ||
  { echo "decode_bench: the build with the stub's flags failed"; exit 0; }
have_i686=yes
build_core core-stub-i686 "$i686_flags" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" -DSFX_STUB_FLAGS=ON 2>/dev/null || {
  have_i686=no
  echo "decode_bench: no i686 build (g++ -m32 needs g++-multilib; scripts/setup.sh installs it)"
}

# Whether 32-bit programs run on the processor here: a probe stops itself and is looked at from outside,
# where a program handed to an emulator by binfmt_misc shows the emulator as its image.
i686_status() {
  local probe=$work/probe-i686 pid state image
  printf '#include <signal.h>\nint main(void) { raise(SIGSTOP); return 0; }\n' |
    gcc -m32 -x c - -o "$probe" 2>/dev/null || { echo "no 32-bit C compiler"; return; }
  "$probe" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ "$state" = T ] || [ -z "$state" ] && break
    sleep 0.1
  done
  image=$(readlink "/proc/$pid/exe" 2>/dev/null)
  kill -CONT "$pid" 2>/dev/null
  if ! wait "$pid"; then
    echo "the kernel refuses 32-bit programs"
  elif [ "$image" = "$(readlink -f "$probe")" ]; then
    echo native
  else
    echo "32-bit programs run here only through ${image:-an emulator} (binfmt_misc), an emulator"
  fi
}

make_corpora "$work/corpus"

for corpus in text.txt binary.bin random.bin; do
  for digit in 5 7; do
    archive=$work/${corpus%%.*}-lh$digit.lzh
    [ -s "$archive" ] || (cd "$work/corpus" && jlha c2o$digit "$archive" "$corpus" >/dev/null 2>&1) ||
      echo "decode_bench: jlha failed on $corpus"
  done
done

# Best wall time of $runs runs of a command whose output goes to /dev/null, in seconds.
best_time() {
  local best="" start end t
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed"; return; }
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# Instructions a command executes, in millions, its output to /dev/null.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{ if ($1 == "") print "-"; else printf "%.0f", $1 / 1e6 }' |
    grep . || echo -
}

rate() { awk -v b="$1" -v s="$2" 'BEGIN { if (s == "failed" || s <= 0) print "-"; else printf "%.1f", b / s / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b }'; }

archives() {
  for corpus in text binary random; do
    for digit in 5 7; do
      [ -s "$work/$corpus-lh$digit.lzh" ] && echo "$corpus-lh$digit"
    done
  done
}
corpus_size() { stat -c %s "$work/corpus/$(ls "$work/corpus" | grep "^${1%-lh*}\.")"; }

if [ "$mode" = count ]; then
  printf '%-11s %8s %9s %10s %9s %9s %8s\n' archive ours-O2 stub-x64 stub-i686 lhasa 7zz 7zz/i686
  for name in $(archives); do
    archive=$work/$name.lzh
    o2=$(instructions "$work/core-O2/decode_bench" "$archive" /dev/null)
    x64=$(instructions "$work/core-stub/decode_bench" "$archive" /dev/null)
    i686=-
    [ "$have_i686" = yes ] && i686=$(instructions "$work/core-stub-i686/decode_bench" "$archive" /dev/null)
    lh=$(instructions lhasa pq "$archive")
    sz=$(instructions 7zz e -so "$archive")
    printf '%-11s %8s %9s %10s %9s %9s %8s\n' "$name" "$o2" "$x64" "$i686" "$lh" "$sz" "$(ratio "$sz" "$i686")"
  done
  echo "(millions of instructions to decode, check the crc and write to /dev/null; x86-64 except stub-i686, the"
  echo " core built by g++ -m32 with the stub's flags; 7zz/i686: 7-Zip's count over ours)"
  exit 0
fi

i686_run=no
if [ "$have_i686" = yes ]; then
  status=$(i686_status)
  if [ "$status" = native ]; then
    i686_run=yes
  else
    echo "decode_bench: $status; the i686 build is not timed (--count counts its instructions)"
  fi
fi

printf '%-11s %9s %8s %9s %10s %11s %7s %7s %8s %9s %10s\n' archive packed-MB ours-O2 stub-x64 stub-i686 O2-no-sink \
  lhasa 7zz O2/7zz x64/7zz i686/7zz
for name in $(archives); do
  archive=$work/$name.lzh
  size=$(corpus_size "$name")
  packed=$(awk -v b="$(stat -c %s "$archive")" 'BEGIN { printf "%.1f", b / 1e6 }')
  o2=$(rate "$size" "$(best_time "$work/core-O2/decode_bench" "$archive" /dev/null)")
  x64=$(rate "$size" "$(best_time "$work/core-stub/decode_bench" "$archive" /dev/null)")
  i686=-
  [ "$i686_run" = yes ] && i686=$(rate "$size" "$(best_time "$work/core-stub-i686/decode_bench" "$archive" /dev/null)")
  bare=$(rate "$size" "$(best_time "$work/core-O2/decode_bench" "$archive" -)")
  lh=$(rate "$size" "$(best_time lhasa pq "$archive")")
  sz=$(rate "$size" "$(best_time 7zz e -so "$archive")")
  printf '%-11s %9s %8s %9s %10s %11s %7s %7s %8s %9s %10s\n' "$name" "$packed" "$o2" "$x64" "$i686" "$bare" "$lh" \
    "$sz" "$(ratio "$o2" "$sz")" "$(ratio "$x64" "$sz")" "$(ratio "$i686" "$sz")"
done
echo "(MB/s of uncompressed output, best of $runs; each tool decodes, checks the crc and writes to /dev/null;"
echo " stub-x64 and stub-i686: the stub's compile flags; O2-no-sink: our decoder alone, its output dropped unwritten"
echo " and unchecked; the ratios are speeds over 7-Zip's)"
exit 0
