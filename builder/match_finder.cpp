// Hash chains over the method's window: the longest earlier match at a position, nearest first on equal length.
#include "match_finder.h"

HashChains::HashChains(const uint8_t* data, size_t size, uint32_t window)
    : Data(data), Size(size), Window(window), Head(size_t{1} << HashBits, None), Previous(RingMask + 1, None) {}

Match HashChains::Find(uint32_t pos, uint32_t maxLength, uint32_t depth, uint32_t nice) const {
  Match best;
  if (maxLength < MinMatch || pos + MinMatch > Size) return best;
  const uint8_t* here = Data + pos;
  uint32_t bestLength = MinMatch - 1;
  uint32_t candidate = Head[Hash(pos)];
  // The ring holds the last 65,536 positions, so a candidate within the window still has its link.
  while (candidate != None && pos - candidate <= Window && depth-- > 0) {
    const uint8_t* there = Data + candidate;
    if (there[bestLength] == here[bestLength] && there[0] == here[0]) {
      const uint32_t length = CommonLength(here, there, maxLength);
      if (length > bestLength) {
        bestLength = length;
        best = {length, pos - candidate - 1};
        if (length >= nice) break;
      }
    }
    candidate = Previous[candidate & RingMask];
  }
  return best;
}

