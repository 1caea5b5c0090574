// Binary trees over the method's window: at each position every match length up to the longest, each with the
// nearest position that was seen to reach it, for the optimal parse.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/match_finder.h"

class BinaryTrees {
 public:
  // data holds the whole input; positions are offsets into it, from first on. depth bounds the nodes visited per
  // position.
  BinaryTrees(const uint8_t* data, size_t first, size_t size, uint32_t window, uint32_t depth);

  // Inserts pos and appends to out the matches found on the way, by increasing length and distance; returns how
  // many. Every position from the first one on must be inserted in order, through this or Skip.
  size_t Find(uint32_t pos, uint32_t maxLength, Match* out);
  // Inserts pos without collecting its matches.
  void Skip(uint32_t pos, uint32_t maxLength);

  // The most a call to Find may append.
  static constexpr size_t MaxMatches = MaxMatch - MinMatch + 1;

 private:
  static constexpr uint32_t None = UINT32_MAX;

  template <bool Collect>
  size_t Walk(uint32_t pos, uint32_t maxLength, Match* out);

  const uint8_t* Data;
  size_t Size;
  uint32_t Window;
  uint32_t Depth;
  unsigned HashBits;
  // Twice the window (or every position, if fewer), so that a node within the window never shares its slot with
  // pos.
  uint32_t CyclicMask;
  std::vector<uint32_t> Head;
  std::vector<uint32_t> Children;  // smaller child at 2 * slot, larger at 2 * slot + 1
};
