#!/usr/bin/env bash
# The benchmarks' corpora, made once and kept: text, ELF binaries and random bytes ending in zeros (40 MiB each), and
# a tree of many small files as an application's folder holds them: C and C++ headers, Python sources and their
# compiled .pyc files (120 MiB in all). Source it, then call make_corpora DIR.

corpus_bytes=$((40 * 1024 * 1024))
tree_bytes=$((120 * 1024 * 1024))

# Copies the files below ROOT (each under 1 MiB, in name order) into DIR, keeping their paths, until they would
# pass BYTES; prints how many bytes it copied. Of two paths that differ only in case (xt_MARK.h and xt_mark.h) the
# first is kept, since Windows cannot hold both and mksfx refuses them.
copy_files() {  # ROOT DIR BYTES
  find "$1" -type f -size -1024k -printf '%s %p\n' 2>/dev/null | LC_ALL=C sort -k2 |
    awk -v most="$3" '{ path = substr($0, index($0, " ") + 1); if (seen[tolower(path)]++) next
      if (total + $1 > most) exit; total += $1; print path }' |
    tar -cf - --files-from=- 2>/dev/null | tar -xf - -C "$2"
  du -sb --apparent-size "$2" | cut -f1
}

make_corpora() {  # folder to hold text.txt, binary.bin, random.bin and tree/
  local dir=$1
  mkdir -p "$dir"
  if [ ! -s "$dir/text.txt" ]; then
    # Licences, some man pages, then the plain-text files of the documentation.
    { cat /usr/share/common-licenses/* 2>/dev/null
      find /usr/share/man -type f -name '*.gz' | sort | head -n 3000 | xargs -r zcat 2>/dev/null
      find /usr/share/doc -type f ! -name '*.gz' -size -4M | sort | while IFS= read -r f; do
        if grep -Iq . "$f"; then cat "$f" || break; fi; done
    } | head -c "$corpus_bytes" >"$dir/text.txt"
  fi
  if [ ! -s "$dir/binary.bin" ]; then
    find /usr/bin /usr/lib -type f -size +16k -size -8M 2>/dev/null | sort | while IFS= read -r f; do
      if [ "$(head -c 4 "$f" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then cat "$f" || break; fi; done |
      head -c "$corpus_bytes" >"$dir/binary.bin"
  fi
  if [ ! -s "$dir/random.bin" ]; then
    { head -c $((corpus_bytes - 4 * 1024 * 1024)) /dev/urandom; head -c $((4 * 1024 * 1024)) /dev/zero; } >"$dir/random.bin"
  fi
  if [ ! -d "$dir/tree" ]; then
    # Three quarters headers, the rest Python; what one root lacks the other fills.
    local part=$dir/tree.part copied
    rm -rf "$part" && mkdir -p "$part"
    copied=$(copy_files /usr/include "$part" $((tree_bytes * 3 / 4)))
    for python in /usr/lib/python3*; do
      [ -d "$python" ] && copied=$(copy_files "$python" "$part" $((tree_bytes - copied)))
    done
    mv "$part" "$dir/tree"
  fi
}
