// Hash chains over the method's window: the longest earlier match at a position, nearest first on equal length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lzh_stream.h"

struct Match {
  uint32_t Length = 0;    // 0 when none of at least MinMatch bytes was found
  uint32_t Position = 0;  // distance - 1
};

// Length of the common prefix of a and b, at most limit bytes.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit);

class HashChains {
 public:
  // data holds the whole input; positions are offsets into it. Matches reach back at most window bytes.
  HashChains(const uint8_t* data, size_t size, uint32_t window);

  // Makes pos findable from later positions; every position that may be matched must be inserted in order.
  void Insert(uint32_t pos) {
    if (pos + MinMatch > Size) return;
    const uint32_t h = Hash(pos);
    Previous[pos & RingMask] = Head[h];
    Head[h] = pos;
  }
  // The longest match at pos of at most maxLength bytes, looking at no more than depth candidates and stopping at
  // one of nice bytes. Call before Insert(pos).
  Match Find(uint32_t pos, uint32_t maxLength, uint32_t depth, uint32_t nice) const;

 private:
  static constexpr unsigned HashBits = 16;
  static constexpr uint32_t RingMask = 0xFFFF;
  static constexpr uint32_t None = UINT32_MAX;

  uint32_t Hash(uint32_t pos) const {
    const uint32_t key = Data[pos] | (Data[pos + 1] << 8) | (Data[pos + 2] << 16);
    return (key * 2654435761u) >> (32 - HashBits);
  }

  const uint8_t* Data;
  size_t Size;
  uint32_t Window;
  std::vector<uint32_t> Head;
  std::vector<uint32_t> Previous;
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
