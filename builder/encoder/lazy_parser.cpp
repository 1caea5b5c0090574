// The fast and normal parses: greedy or one-step lazy matching over hash chains.
#include "encoder/lazy_parser.h"

#include <algorithm>

#include "encoder/match_finder.h"

namespace {

// A three-byte match far back costs more than its three literals; how far is worth it.
constexpr uint32_t FarthestShortMatch = 4096;
// Waiting a byte for a better match costs a literal.
constexpr int LiteralScore = 4;

bool WorthTaking(const Match& match) {
  return match.Length > MinMatch || (match.Length == MinMatch && match.Position < FarthestShortMatch);
}

}  // namespace

std::vector<Token> LazyParse(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits,
                             const LazyParameters& parameters) {
  std::vector<Token> tokens;
  tokens.reserve((end - start) / 2 + 16);
  const size_t primed = start > limits.WindowSize ? start - limits.WindowSize : 0;
  HashChains chains(data, primed, end, limits.WindowSize);
  // Only the nearest of the earlier bytes can begin a three-byte match worth taking; the rest go in the chains.
  const size_t near = std::max(primed, start - std::min<size_t>(start, FarthestShortMatch));
  for (size_t pos = primed; pos < near; ++pos) chains.InsertFar(static_cast<uint32_t>(pos));
  for (size_t pos = near; pos < start; ++pos) chains.Insert(static_cast<uint32_t>(pos));

  auto find = [&](size_t pos, uint32_t depth) {
    const uint32_t room = static_cast<uint32_t>(std::min<size_t>(MaxMatch, end - pos));
    Match match = chains.Find(static_cast<uint32_t>(pos), room, depth, parameters.Nice);
    if (!WorthTaking(match)) match.Length = 0;
    return match;
  };

  size_t pos = start;
  Match current = find(pos, parameters.Depth);
  while (pos < end) {
    if (current.Length == 0) {
      tokens.push_back(LiteralToken(data[pos]));
      chains.Insert(static_cast<uint32_t>(pos));
      ++pos;
      if (pos < end) current = find(pos, parameters.Depth);
      continue;
    }
    if (current.Length < parameters.Lazy && pos + 1 < end) {
      chains.Insert(static_cast<uint32_t>(pos));
      const uint32_t depth = current.Length >= parameters.Good ? parameters.Depth / 4 + 1 : parameters.Depth;
      const Match next = find(pos + 1, depth);
      if (next.Length > 0 && MatchScore(next) > MatchScore(current) + LiteralScore) {
        tokens.push_back(LiteralToken(data[pos]));
        ++pos;
        current = next;
        continue;
      }
      tokens.push_back(MatchToken(current.Length, current.Position));
      for (size_t k = pos + 1; k < pos + current.Length; ++k) chains.Insert(static_cast<uint32_t>(k));
    } else {
      tokens.push_back(MatchToken(current.Length, current.Position));
      for (size_t k = pos; k < pos + current.Length; ++k) chains.Insert(static_cast<uint32_t>(k));
    }
    pos += current.Length;
    if (pos < end) current = find(pos, parameters.Depth);
  }
  return tokens;
}
