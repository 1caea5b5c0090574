// Every position's matches in a range, found once and kept for the iterations of the optimal parse.
#include "encoder/match_table.h"

#include <algorithm>

#include "encoder/tree_match_finder.h"

MatchTable::MatchTable(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits, uint32_t depth,
                       uint32_t skipLength)
    : First(start), Skip(skipLength), Offsets(end - start + 1, 0) {
  Options.reserve((end - start) * 2);
  const size_t primed = start > limits.WindowSize ? start - limits.WindowSize : 0;
  BinaryTrees trees(data, primed, end, limits.WindowSize, depth);
  auto room = [&](size_t pos) { return static_cast<uint32_t>(std::min<size_t>(MaxMatch, end - pos)); };
  for (size_t pos = primed; pos < start; ++pos) trees.Skip(static_cast<uint32_t>(pos), room(pos));

  Match found[BinaryTrees::MaxMatches];
  size_t covered = start;  // positions before this lie inside a long match
  for (size_t pos = start; pos < end; ++pos) {
    Offsets[pos - start] = static_cast<uint32_t>(Options.size());
    if (pos < covered) {
      trees.Skip(static_cast<uint32_t>(pos), room(pos));
      continue;
    }
    // Each match found is longer and farther than the one before, so each is the nearest for its lengths.
    const size_t count = trees.Find(static_cast<uint32_t>(pos), room(pos), found);
    for (size_t k = 0; k < count; ++k)
      Options.push_back({static_cast<uint16_t>(found[k].Length), static_cast<uint16_t>(found[k].Position)});
    if (count > 0 && found[count - 1].Length >= skipLength) covered = pos + found[count - 1].Length;
  }
  Offsets[end - start] = static_cast<uint32_t>(Options.size());
}
