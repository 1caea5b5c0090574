#!/usr/bin/env bash
# Builds the host tools (mksfx, stub-layout, unit tests), the Windows stub sfx.exe with its test driver, and mksfx.exe,
# the builder for 64-bit Windows.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/host -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j"$jobs"

cmake --no-warn-unused-cli -S . -B build/win32 -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DSTUB_LAYOUT_TOOL="$PWD/build/host/stub-layout" >/dev/null
cmake --build build/win32 -j"$jobs"

cmake --no-warn-unused-cli -S . -B build/win64 -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
cmake --build build/win64 -j"$jobs"
