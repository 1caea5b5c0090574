// Binary trees over the method's window: at each position every match length up to the longest, each with the
// nearest position that was seen to reach it, for the optimal parse.
#include "encoder/tree_match_finder.h"

#include <algorithm>

BinaryTrees::BinaryTrees(const uint8_t* data, size_t first, size_t size, uint32_t window, uint32_t depth)
    : Data(data),
      Size(size),
      Window(window),
      Depth(depth),
      HashBits(TableBits(size - first, 16)),
      CyclicMask(static_cast<uint32_t>(std::bit_ceil(std::min<size_t>(size - first, 2 * size_t{window}))) - 1),
      Head(size_t{1} << HashBits, None),
      Children(2 * (size_t{CyclicMask} + 1), None) {}

size_t BinaryTrees::Find(uint32_t pos, uint32_t maxLength, Match* out) { return Walk<true>(pos, maxLength, out); }

void BinaryTrees::Skip(uint32_t pos, uint32_t maxLength) { Walk<false>(pos, maxLength, nullptr); }

// Each tree holds the positions whose first three bytes hash alike, ordered by the bytes that follow them, the
// newest at the root. Walking down from the root for pos re-links the tree with pos as its new root: nodes whose
// strings sort below pos hang to its smaller side, the others to its larger side. The common prefix with pos is
// at least the smaller of the prefixes shared with the nearest nodes so far on either side.
template <bool Collect>
size_t BinaryTrees::Walk(uint32_t pos, uint32_t maxLength, Match* out) {
  const uint32_t slot = pos & CyclicMask;
  uint32_t* smaller = &Children[2 * size_t{slot}];
  uint32_t* larger = &Children[2 * size_t{slot} + 1];
  if (maxLength < MinMatch || size_t{pos} + MinMatch > Size) {
    *smaller = *larger = None;
    return 0;
  }
  const uint8_t* here = Data + pos;
  uint32_t& head = Head[Hash3(here, HashBits)];
  uint32_t candidate = head;
  head = pos;

  size_t found = 0;
  uint32_t best = MinMatch - 1;
  uint32_t smallerLength = 0;
  uint32_t largerLength = 0;
  for (uint32_t depth = Depth;; --depth) {
    if (candidate == None || pos - candidate > Window || depth == 0) {
      *smaller = *larger = None;
      break;
    }
    uint32_t* pair = &Children[2 * size_t{candidate & CyclicMask}];
    const uint8_t* there = Data + candidate;
    uint32_t length = std::min(smallerLength, largerLength);
    length += CommonLength(here + length, there + length, maxLength - length);
    if (length > best) {
      // Nodes down the path are ever older, so a node that is no longer than the best so far is no use.
      best = length;
      if (Collect) out[found++] = {length, pos - candidate - 1};
      if (length == maxLength) {
        // Equal as far as we look: the node's subtrees become pos's, and the node drops out.
        *smaller = pair[0];
        *larger = pair[1];
        break;
      }
    }
    if (there[length] < here[length]) {
      *smaller = candidate;
      smaller = &pair[1];
      candidate = *smaller;
      smallerLength = length;
    } else {
      *larger = candidate;
      larger = &pair[0];
      candidate = *larger;
      largerLength = length;
    }
  }
  return found;
}
