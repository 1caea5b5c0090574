#!/usr/bin/env bash
# The benchmarks' corpora, made once and kept: text, ELF binaries, and random bytes ending in zeros.
# Source it, then call make_corpora DIR; each corpus is 40 MiB.

corpus_bytes=$((40 * 1024 * 1024))

make_corpora() {  # folder to hold text.txt, binary.bin and random.bin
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
}
