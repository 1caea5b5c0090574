#!/usr/bin/env bash
# Builds the stub a second time from a copy of the sources in another folder, and checks that it is the stub the
# build made, byte for byte: neither a link time stamp nor a folder's path may reach the file.
# usage: reproducible_stub.sh SOURCE_DIR STUB STUB_LAYOUT_TOOL
set -euo pipefail
source=$(realpath "$1")
stub=$(realpath "$2")
layout=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

copy=$scratch/another/checkout
mkdir -p "$copy"
cp -R "$source/CMakeLists.txt" "$source/cmake" "$source/src" "$copy/"
cmake --no-warn-unused-cli -S "$copy" -B "$scratch/elsewhere/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DSTUB_LAYOUT_TOOL="$layout" >/dev/null
cmake --build "$scratch/elsewhere/build" --target sfx -j2 >/dev/null
if ! cmp "$stub" "$scratch/elsewhere/build/sfx.exe"; then
  echo "reproducible_stub: a second build of the stub differs from $stub"
  exit 1
fi
echo "reproducible_stub: $(stat -c %s "$stub") bytes, the same from $copy"
