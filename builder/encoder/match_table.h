// Every position's matches in a range, found once and kept for the iterations of the optimal parse.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/lzh_stream.h"

// One usable match at a position: any length above the previous entry's, up to Length, at Position.
struct MatchOption {
  uint16_t Length;
  uint16_t Position;
};

class MatchTable {
 public:
  // Finds the matches at every position of data[start, end), none reaching past end; the window before start
  // primes the search. Behind a match of at least skipLength bytes the covered positions get no matches of their
  // own and the parse takes the match whole, which keeps long runs cheap.
  MatchTable(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits, uint32_t depth,
             uint32_t skipLength);

  uint32_t SkipLength() const { return Skip; }
  // The options at pos, by increasing length; each uses the least position that reaches its length.
  const MatchOption* begin(size_t pos) const { return Options.data() + Offsets[pos - First]; }
  const MatchOption* end(size_t pos) const { return Options.data() + Offsets[pos - First + 1]; }

 private:
  size_t First;
  uint32_t Skip;
  std::vector<uint32_t> Offsets;
  std::vector<MatchOption> Options;
};
