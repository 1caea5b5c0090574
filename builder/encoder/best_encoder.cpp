// The best level: matches found once, then per block an optimal parse iterated with the block's own codes.
#include "encoder/best_encoder.h"

#include "encoder/block_splitter.h"
#include "encoder/block_writer.h"
#include "encoder/optimal_parser.h"

namespace {

constexpr uint32_t TreeDepth = 48;
constexpr uint32_t SkipLength = MaxMatch;
constexpr int Rounds = 8;
constexpr int GiveUpAfter = 2;  // rounds in a row without a gain
constexpr size_t FirstSplitUnit = 1024;
constexpr size_t FinalSplitUnit = 512;
constexpr size_t SplitStep = 8;

uint64_t BlockBits(const std::vector<Token>& tokens, const MethodLimits& limits) {
  return PlanBlock(CountSymbols(tokens.data(), tokens.size()), limits).Bits();
}

// Re-parses data[start, end) with the costs of the codes its last parse would get, as long as that pays; returns
// the best parse. Every other round prices the symbols by their frequencies instead, in fractions of a bit: whole-bit
// code lengths leave many paths tied, and the parse settles in the first plateau it finds.
std::vector<Token> Refine(const uint8_t* data, size_t start, size_t end, const MatchTable& table,
                          const MethodLimits& limits, OptimalParser& parser, std::vector<Token> tokens, int rounds) {
  uint64_t bestBits = BlockBits(tokens, limits);
  std::vector<Token> current = tokens;
  int idle = 0;
  for (int round = 0; round < rounds && idle < GiveUpAfter; ++round) {
    const SymbolCounts counts = CountSymbols(current.data(), current.size());
    const CostModel costs = round % 2 == 0 ? CostsOf(PlanBlock(counts, limits), limits) : FrequencyCosts(counts, limits);
    current = parser.Parse(data, start, end, table, costs);
    const uint64_t bits = BlockBits(current, limits);
    if (bits < bestBits) {
      bestBits = bits;
      tokens = current;
      idle = 0;
    } else {
      ++idle;
    }
  }
  return tokens;
}

size_t BytesOf(Token token) { return IsMatch(token) ? MatchLength(token) : 1; }

// Refines each block that ends cut tokens into, over the bytes the block covers.
std::vector<Token> RefineBlocks(const uint8_t* data, size_t start, const std::vector<Token>& tokens,
                                const std::vector<size_t>& ends, const MatchTable& table, const MethodLimits& limits,
                                OptimalParser& parser, int rounds) {
  std::vector<Token> result;
  result.reserve(tokens.size());
  size_t from = start;
  size_t first = 0;
  for (size_t last : ends) {
    size_t to = from;
    for (size_t i = first; i < last; ++i) to += BytesOf(tokens[i]);
    std::vector<Token> block(tokens.begin() + static_cast<std::ptrdiff_t>(first),
                             tokens.begin() + static_cast<std::ptrdiff_t>(last));
    const std::vector<Token> refined = Refine(data, from, to, table, limits, parser, std::move(block), rounds);
    result.insert(result.end(), refined.begin(), refined.end());
    from = to;
    first = last;
  }
  return result;
}

}  // namespace

ParsedChunk ParseBest(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits) {
  const MatchTable table(data, start, end, limits, TreeDepth, SkipLength);
  OptimalParser parser;
  std::vector<Token> tokens = parser.Parse(data, start, end, table, StartingCosts(data, start, end, limits));
  // Blocks found on the first parse get their own codes; the parse then changes, so the cuts are found again.
  std::vector<size_t> ends = SplitBlocks(tokens.data(), tokens.size(), FirstSplitUnit, SplitStep);
  tokens = RefineBlocks(data, start, tokens, ends, table, limits, parser, Rounds);
  ends = SplitBlocks(tokens.data(), tokens.size(), FinalSplitUnit, SplitStep);
  tokens = RefineBlocks(data, start, tokens, ends, table, limits, parser, GiveUpAfter);
  ends = SplitBlocks(tokens.data(), tokens.size(), FinalSplitUnit, SplitStep);
  return {std::move(tokens), std::move(ends)};
}
