#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers (build/fuzz) and runs each for the given seconds
# (default 60) through CTest, label fuzz; tests/fuzz/run.sh runs one. Exits non-zero when a target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFX_FUZZ=ON \
  -DSFX_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build/fuzz -j"$(nproc)" >/dev/null
ctest --test-dir build/fuzz -L fuzz -j"$(nproc)" --output-on-failure
