#!/usr/bin/env bash
# Runs every test through CTest, label by label: the host unit tests (unit), the same under AddressSanitizer and
# UndefinedBehaviorSanitizer (asan), a short fuzzing run (fuzz), the release checks (release), and the end-to-end
# scenarios under Wine (e2e).
# Ends with one "K skipped, N passed, M failed" line; CTest counts a skipped test among the passed, this line does
# not. The status is non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh || { echo "build failed"; echo "0 skipped, 0 passed, 1 failed"; exit 1; }
jobs=$(nproc)
skipped=0
passed=0
failed=0

# Runs a command that ends in a ctest run and adds ctest's counts under the name given first, showing all but the
# passing tests' lines; a run that reports no counts (a failed build, nothing found) counts as one failure. The
# skipped are those ctest lists as "(Skipped)" among the tests that did not run.
run_label() {
  local name=$1 log summary total bad skips
  shift
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" | grep -vE 'Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^ +Start +[0-9]+: '
  summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    total=1 bad=1
  else
    bad=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$summary" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  fi
  skips=$(grep -cE '^\s+[0-9]+ - .* \(Skipped\)$' "$log")
  rm -f "$log"
  echo "== $name: $skips skipped, $((total - bad - skips)) passed, $bad failed"
  skipped=$((skipped + skips))
  passed=$((passed + total - bad - skips))
  failed=$((failed + bad))
}

run_label unit ctest --test-dir build/host -L unit -j"$jobs" --output-on-failure

if cmake -S . -B build/asan -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DSFX_SANITIZE=ON >/dev/null &&
  cmake --build build/asan -j"$jobs" --target unit_tests >/dev/null; then
  run_label asan ctest --test-dir build/asan -L asan -j"$jobs" --output-on-failure
else
  echo "== asan: the sanitizer build failed"
  failed=$((failed + 1))
fi

run_label fuzz bash scripts/fuzz.sh 60
run_label release ctest --test-dir build/host -L release --output-on-failure
run_label e2e ctest --test-dir build/host -L e2e --output-on-failure

echo "$skipped skipped, $passed passed, $failed failed"
[ "$failed" -eq 0 ]
