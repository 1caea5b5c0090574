#!/usr/bin/env bash
# Makes the release archives through CPack, after building everything: build/release/tarnwick-sfx-VERSION-linux-x86_64.tar.gz
# (mksfx, sfx.exe, the user's README.md, LICENSE, mksfx.1) and build/release/tarnwick-sfx-VERSION-windows-x86_64.zip
# (mksfx.exe, sfx.exe, README.md, LICENSE).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
mkdir -p build/release
for build in host win64; do
  (cd "build/$build" && cpack -B "$PWD/../release" >/dev/null)
done
rm -rf build/release/_CPack_Packages
ls build/release/tarnwick-sfx-*
