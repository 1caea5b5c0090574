#!/usr/bin/env bash
# Makes the Linux release archive of a host build with CPack, as scripts/package.sh does, and checks it as a user
# gets it: one folder with mksfx beside sfx.exe, the user's README (not the developers'), LICENSE and mksfx.1, and
# every checked example of that README runs as written from the folder.
# usage: release_archive.sh HOST_BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -B "$scratch/packages" >/dev/null)
archives=("$scratch"/packages/tarnwick-sfx-*-linux-x86_64.tar.gz)
[ -f "${archives[0]}" ] || { echo "release_archive: cpack made no Linux archive"; exit 1; }
mkdir "$scratch/unpacked"
tar -xzf "${archives[0]}" -C "$scratch/unpacked"
folder=$(find "$scratch/unpacked" -mindepth 1 -maxdepth 1)
name=$(basename "${archives[0]}" .tar.gz)
[ "$(basename "$folder")" = "$name" ] || { echo "release_archive: the archive holds $folder, not $name"; exit 1; }

status=0
listing=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
expected="./LICENSE ./README.md ./mksfx ./mksfx.1 ./sfx.exe "
if [ "$listing" != "$expected" ]; then
  echo "release_archive: the archive holds $listing; expected $expected"
  status=1
fi
for file in README.md:docs/user/README.md LICENSE:LICENSE mksfx.1:docs/user/mksfx.1; do
  if ! cmp -s "$folder/${file%%:*}" "$source/${file#*:}"; then
    echo "release_archive: ${file%%:*} is not ${file#*:}"
    status=1
  fi
done
[ -x "$folder/mksfx" ] || { echo "release_archive: mksfx is not executable"; status=1; }

links=()
for file in "$folder"/*; do links+=("$(basename "$file")=$file"); done
bash "$source/tests/release/checked_examples.sh" "$folder/README.md" "${links[@]}" || status=1
exit $status
