#!/usr/bin/env bash
# Runs every shell block of a README that a "<!-- checked -->" line introduces, in order, in one fresh folder that
# holds a link NAME to TARGET for each NAME=TARGET given: every block must end with status 0, as written.
# usage: checked_examples.sh README [NAME=TARGET]...
set -euo pipefail
readme=$1
shift
[ -f "$readme" ] || { echo "checked_examples: $readme: no such file"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for link in "$@"; do
  name=${link%%=*}
  mkdir -p "$scratch/$(dirname "$name")"
  ln -s "$(realpath "${link#*=}")" "$scratch/$name"
done

# Each block goes to a file of its own: block-1.sh, block-2.sh, ...
awk -v out="$scratch/block" '
  /^<!-- checked -->$/ { armed = 1; next }
  armed && /^```sh$/ { n++; inside = 1; armed = 0; next }
  inside && /^```$/ { inside = 0; next }
  inside { print > (out "-" n ".sh"); next }
  { armed = 0 }
  END { print n + 0 > (out "-count") }
' "$readme"
count=$(cat "$scratch/block-count")
[ "$count" -gt 0 ] || { echo "checked_examples: $readme has no checked block"; exit 1; }

for ((i = 1; i <= count; i++)); do
  if ! (cd "$scratch" && bash -euo pipefail "$scratch/block-$i.sh") >"$scratch/output" 2>&1; then
    echo "checked_examples: $readme: block $i of $count fails:"
    sed 's/^/  | /' "$scratch/block-$i.sh"
    echo "  its output:"
    sed 's/^/  > /' "$scratch/output"
    exit 1
  fi
  echo "checked_examples: $readme: block $i of $count runs"
done
