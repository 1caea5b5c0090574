// The optimal parse: the cheapest literals and matches for a range under given symbol costs (a shortest path).
#include "encoder/optimal_parser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t Unreached = std::numeric_limits<uint32_t>::max();
constexpr uint32_t CostScale = 16;
constexpr double MostBits = 18;

uint32_t Scaled(double bits) { return static_cast<uint32_t>(std::lround(CostScale * std::clamp(bits, 1.0, MostBits))); }

template <size_t N>
void PriceCode(const SentCode<N>& code, size_t n, uint32_t* costs) {
  if (code.Single >= 0) {
    // The one-symbol form sends its symbol for nothing; any other symbol would make a real code of all of them.
    for (size_t i = 0; i < n; ++i) costs[i] = Scaled(static_cast<int>(i) == code.Single ? 1 : 8);
    return;
  }
  uint32_t longest = 0;
  for (size_t i = 0; i < n; ++i) longest = std::max<uint32_t>(longest, code.Lengths[i]);
  for (size_t i = 0; i < n; ++i) costs[i] = Scaled(code.Lengths[i] != 0 ? code.Lengths[i] : longest + 2);
}

template <size_t N>
void PriceCounts(const std::array<uint32_t, N>& counts, size_t n, uint32_t* costs) {
  uint64_t total = 0;
  for (size_t i = 0; i < n; ++i) total += counts[i];
  for (size_t i = 0; i < n; ++i) {
    const double count = counts[i] == 0 ? 0.3 : counts[i];
    costs[i] = Scaled(std::log2((static_cast<double>(total) + 1) / count));
  }
}

void AddExtraBits(CostModel& costs, const MethodLimits& limits) {
  for (uint32_t j = 0; j < limits.PositionSymbols; ++j) costs.Position[j] += CostScale * PositionExtraBits(j);
}

}  // namespace

CostModel StartingCosts(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits) {
  CostModel costs;
  std::array<uint32_t, 256> counts{};
  for (size_t i = start; i < end; ++i) ++counts[data[i]];
  PriceCounts(counts, 256, costs.LitLen.data());
  // Short matches are common and long ones rare; near positions are common and cost fewer extra bits.
  for (uint32_t length = MinMatch; length <= MaxMatch; ++length)
    costs.LitLen[length + MatchSymbolBias] = Scaled(4 + std::bit_width(length - MinMatch + 1));
  for (uint32_t j = 0; j < limits.PositionSymbols; ++j) costs.Position[j] = Scaled(3);
  AddExtraBits(costs, limits);
  return costs;
}

CostModel FrequencyCosts(const SymbolCounts& counts, const MethodLimits& limits) {
  CostModel costs;
  PriceCounts(counts.LitLen, LitLenSymbols, costs.LitLen.data());
  PriceCounts(counts.Position, limits.PositionSymbols, costs.Position.data());
  AddExtraBits(costs, limits);
  return costs;
}

CostModel CostsOf(const BlockPlan& plan, const MethodLimits& limits) {
  CostModel costs;
  PriceCode(plan.LitLen, LitLenSymbols, costs.LitLen.data());
  PriceCode(plan.Position, limits.PositionSymbols, costs.Position.data());
  AddExtraBits(costs, limits);
  return costs;
}

std::vector<Token> OptimalParser::Parse(const uint8_t* data, size_t start, size_t end, const MatchTable& table,
                                        const CostModel& costs) {
  const size_t n = end - start;
  Steps.assign(n + 1, Step{Unreached, 0, 0});
  Steps[0].Price = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t base = Steps[i].Price;
    const size_t pos = start + i;
    if (table.begin(pos) != table.end(pos)) {
      // A match as long as the table's skip length is taken whole: the positions it covers have no matches of
      // their own, and every other way through them is dearer, so the parse goes on from its end.
      const MatchOption& longest = *(table.end(pos) - 1);
      if (longest.Length >= table.SkipLength() && longest.Length <= n - i) {
        const uint32_t price = base + costs.Position[PositionSymbol(longest.Position)] +
                               costs.LitLen[longest.Length + MatchSymbolBias];
        Step& step = Steps[i + longest.Length];
        if (price < step.Price) step = {price, longest.Length, longest.Position};
        i += longest.Length - 1;
        continue;
      }
    }
    const uint32_t literal = base + costs.LitLen[data[pos]];
    if (literal < Steps[i + 1].Price) Steps[i + 1] = {literal, 1, 0};
    const uint32_t room = static_cast<uint32_t>(std::min<size_t>(MaxMatch, n - i));
    uint32_t length = MinMatch;
    for (const MatchOption* option = table.begin(pos); option != table.end(pos) && length <= room; ++option) {
      const uint32_t last = std::min<uint32_t>(option->Length, room);
      const uint32_t positionCost = base + costs.Position[PositionSymbol(option->Position)];
      const uint32_t* lengthCost = costs.LitLen.data() + MatchSymbolBias;
      for (; length <= last; ++length) {
        const uint32_t price = positionCost + lengthCost[length];
        Step& step = Steps[i + length];
        if (price < step.Price) step = {price, static_cast<uint16_t>(length), option->Position};
      }
    }
  }
  std::vector<Token> tokens;
  for (size_t i = n; i > 0; i -= Steps[i].Length) {
    const Step& step = Steps[i];
    tokens.push_back(step.Length == 1 ? LiteralToken(data[start + i - 1]) : MatchToken(step.Length, step.Position));
  }
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}
