// The optimal parse: the cheapest literals and matches for a range under given symbol costs (a shortest path).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/block_writer.h"
#include "encoder/match_table.h"

// What each literal/length symbol costs, and each position symbol with its extra bits, in sixteenths of a bit.
struct CostModel {
  std::array<uint32_t, LitLenSymbols> LitLen{};
  std::array<uint32_t, MaxPositionSymbols> Position{};
};

// A first guess before any code exists: literals by their frequency in data[start, end), lengths and positions by
// a rough rule.
CostModel StartingCosts(const uint8_t* data, size_t start, size_t end, const MethodLimits& limits);

// The costs of a block's codes. A symbol the code leaves out is priced a little above its longest code, so that
// the parse can still bring it in where it pays.
CostModel CostsOf(const BlockPlan& plan, const MethodLimits& limits);
// Costs in fractions of a bit from the symbols' frequencies, log2(total / count); unused symbols are priced as
// if nearly seen once.
CostModel FrequencyCosts(const SymbolCounts& counts, const MethodLimits& limits);

class OptimalParser {
 public:
  // The cheapest tokens for data[start, end) with the matches of table; no match reaches past end.
  std::vector<Token> Parse(const uint8_t* data, size_t start, size_t end, const MatchTable& table,
                           const CostModel& costs);

 private:
  // How the cheapest path reaches a position: the length of its last step (1 = literal) and the match position.
  struct Step {
    uint32_t Price;
    uint16_t Length;
    uint16_t Position;
  };
  std::vector<Step> Steps;
};
