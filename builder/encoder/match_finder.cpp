// Hash chains over the method's window: the best earlier match at a position, weighing length against distance.
#include "encoder/match_finder.h"

#include <algorithm>

HashChains::HashChains(const uint8_t* data, size_t first, size_t size, uint32_t window)
    : Data(data),
      Size(size),
      Window(window),
      HashBits(TableBits(size - first, 16)),
      RecentBits(TableBits(size - first, 14)),
      RingMask(static_cast<uint32_t>(std::bit_ceil(std::min<size_t>(size - first, 65536))) - 1),
      Head(size_t{1} << HashBits, None),
      Previous(size_t{RingMask} + 1, None),
      Recent(size_t{1} << RecentBits, None) {}

Match HashChains::Find(uint32_t pos, uint32_t maxLength, uint32_t depth, uint32_t nice) const {
  Match best;
  if (maxLength < MinMatch || size_t{pos} + MinMatch > Size) return best;
  const uint8_t* here = Data + pos;
  uint32_t bestLength = MinMatch - 1;
  // Three-byte matches are worth taking only near by: the last occurrence serves. Chaining on four bytes keeps the
  // chains short.
  const uint32_t recent = Recent[Hash3(here, RecentBits)];
  if (recent != None && pos - recent <= Window) {
    const uint32_t length = CommonLength(here, Data + recent, maxLength);
    if (length >= MinMatch) {
      best = {length, pos - recent - 1};
      bestLength = length;
    }
  }
  // Nothing can be longer than maxLength, and the test below looks at the byte after the best length.
  if (bestLength >= std::min(nice, maxLength) || size_t{pos} + 4 > Size || maxLength < 4) return best;
  uint32_t candidate = Head[Hash4(here, HashBits)];
  // The ring holds the last 65,536 positions (or every one), so a candidate within the window still has its link.
  while (candidate != None && pos - candidate <= Window && depth-- > 0) {
    const uint8_t* there = Data + candidate;
    if (there[bestLength] == here[bestLength] && there[0] == here[0]) {
      const uint32_t length = CommonLength(here, there, maxLength);
      if (length > bestLength) {
        const Match m{length, pos - candidate - 1};
        if (best.Length == 0 || MatchScore(m) > MatchScore(best)) {
          bestLength = length;
          best = m;
          if (length >= nice || length == maxLength) break;
        }
      }
    }
    candidate = Previous[candidate & RingMask];
  }
  return best;
}

