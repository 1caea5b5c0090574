// Hash chains over the method's window: the best earlier match at a position, weighing length against distance.
#pragma once
#include <cstddef>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "encoder/lzh_stream.h"

struct Match {
  uint32_t Length = 0;    // 0 when none of at least MinMatch bytes was found
  uint32_t Position = 0;  // distance - 1
};

// What a match is worth to the lazy parse, in bits: about four for each byte it covers, less the extra bits its
// position costs. A farther match must be enough longer to be taken.
inline int MatchScore(const Match& match) {
  return 4 * static_cast<int>(match.Length) - static_cast<int>(std::bit_width(match.Position));
}

// Length of the common prefix of a and b, at most limit bytes.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit);

// Bits of a table indexed by hash for a search over this many positions: small inputs get small tables, so that
// setting them up costs little when many small files are packed.
inline unsigned TableBits(size_t positions, unsigned most) {
  return std::clamp(static_cast<unsigned>(std::bit_width(positions)), 8u, most);
}

// The bits-wide hash of the first three or four bytes at p, by Fibonacci multiplication: the top bits mix them all.
inline uint32_t HashOf(uint32_t key, unsigned bits) { return (key * 2654435761u) >> (32 - bits); }
inline uint32_t Hash3(const uint8_t* p, unsigned bits) { return HashOf(p[0] | (p[1] << 8) | (p[2] << 16), bits); }
inline uint32_t Hash4(const uint8_t* p, unsigned bits) {
  uint32_t key;
  __builtin_memcpy(&key, p, 4);
  return HashOf(key, bits);
}

class HashChains {
 public:
  // data holds the whole input; positions are offsets into it, from first on. Matches reach back at most window
  // bytes.
  HashChains(const uint8_t* data, size_t first, size_t size, uint32_t window);

  // Makes pos findable from later positions; every position that may be matched must be inserted in order.
  void Insert(uint32_t pos) {
    if (size_t{pos} + MinMatch > Size) return;
    Recent[Hash3(Data + pos, RecentBits)] = pos;
    InsertFar(pos);
  }
  // Makes pos findable through the chains of four bytes only, not as the nearest three: for positions too far
  // back for a match of three bytes to pay.
  void InsertFar(uint32_t pos) {
    if (size_t{pos} + 4 > Size) return;
    const uint32_t h = Hash4(Data + pos, HashBits);
    Previous[pos & RingMask] = Head[h];
    Head[h] = pos;
  }
  // The match at pos of at most maxLength bytes with the best score: the nearest earlier occurrence of its first
  // three bytes, then up to depth candidates that share four, stopping at one of nice bytes. Call before Insert(pos).
  Match Find(uint32_t pos, uint32_t maxLength, uint32_t depth, uint32_t nice) const;

 private:
  static constexpr uint32_t None = UINT32_MAX;

  const uint8_t* Data;
  size_t Size;
  uint32_t Window;
  unsigned HashBits;
  unsigned RecentBits;
  uint32_t RingMask;  // the ring of links holds a window's positions, or all there are if fewer
  std::vector<uint32_t> Head;
  std::vector<uint32_t> Previous;
  std::vector<uint32_t> Recent;
};

inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x = 0;
    uint64_t y = 0;
    __builtin_memcpy(&x, a + length, 8);
    __builtin_memcpy(&y, b + length, 8);
    const uint64_t diff = x ^ y;
    // Little-endian loads: the first differing byte is the lowest set one.
    if (diff != 0) return length + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3);
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}
