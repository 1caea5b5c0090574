// The match finders against a plain search of every earlier position, and the optimal parse against an exhaustive
// one.
#include <gtest/gtest.h>

#include "encoder/match_finder.h"
#include "encoder/match_table.h"
#include "encoder/optimal_parser.h"
#include "encoder_fixtures.h"

using encoder_test::Bytes;

namespace {

uint32_t PlainCommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

// Text-like bytes over a small alphabet, so that matches of every length abound.
Bytes Sample(size_t size, uint32_t seed) {
  Bytes data = encoder_test::TextLike(size, seed);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(byte % 5);
  return data;
}

}  // namespace

TEST(MatchFinder, CommonLengthCountsLikeAPlainLoop) {
  const Bytes data = Sample(4000, 1);
  for (size_t a = 0; a + 300 < data.size(); a += 37)
    for (size_t b = a + 1; b < a + 40; ++b)
      for (uint32_t limit : {0u, 3u, 8u, 17u, 256u})
        EXPECT_EQ(CommonLength(&data[b], &data[a], limit), PlainCommonLength(&data[b], &data[a], limit));
}

TEST(MatchFinder, HashChainsFindTheBestScoringMatchOfFourBytesOrMore) {
  const Bytes data = Sample(6000, 2);
  HashChains chains(data.data(), 0, data.size(), Lh5Limits.WindowSize);
  size_t found = 0;
  for (uint32_t pos = 0; pos < data.size(); ++pos) {
    const uint32_t room = static_cast<uint32_t>(std::min<size_t>(MaxMatch, data.size() - pos));
    const Match match = chains.Find(pos, room, 100000, MaxMatch);
    chains.Insert(pos);
    if (match.Length != 0) {
      ++found;
      ASSERT_LT(match.Position, std::min<uint32_t>(pos, Lh5Limits.WindowSize));
      ASSERT_EQ(PlainCommonLength(&data[pos], &data[pos - match.Position - 1], room), match.Length);
    }
    // Every length of four bytes or more, at the nearest position that reaches it, scores no better.
    uint32_t reached = 0;
    for (uint32_t from = pos; from-- > (pos > Lh5Limits.WindowSize ? pos - Lh5Limits.WindowSize : 0);) {
      const uint32_t length = PlainCommonLength(&data[pos], &data[from], room);
      if (length < 4 || length <= reached) continue;
      reached = length;
      ASSERT_NE(match.Length, 0u) << pos;
      ASSERT_LE(MatchScore({length, pos - from - 1}), MatchScore(match)) << pos;
    }
  }
  EXPECT_GT(found, 3000u);
}

TEST(MatchFinder, TableOffersTheNearestPositionForEveryLength) {
  const Bytes data = Sample(12000, 3);
  const size_t start = 9000;  // the positions before are the window that primes the search
  const MatchTable table(data.data(), start, data.size(), Lh5Limits, 100000, MaxMatch + 1);
  size_t checked = 0;
  for (size_t pos = start; pos < data.size(); ++pos) {
    const uint32_t room = static_cast<uint32_t>(std::min<size_t>(MaxMatch, data.size() - pos));
    // The plain answer: for each length, the nearest position that reaches it.
    std::vector<uint32_t> nearest(room + 1, UINT32_MAX);
    for (size_t from = pos; from-- > (pos > Lh5Limits.WindowSize ? pos - Lh5Limits.WindowSize : 0);) {
      const uint32_t length = PlainCommonLength(&data[pos], &data[from], room);
      for (uint32_t l = MinMatch; l <= length; ++l) nearest[l] = std::min(nearest[l], static_cast<uint32_t>(pos - from - 1));
    }
    uint32_t length = MinMatch;
    for (const MatchOption* option = table.begin(pos); option != table.end(pos); ++option)
      for (; length <= option->Length; ++length, ++checked) ASSERT_EQ(option->Position, nearest[length]) << pos;
    ASSERT_TRUE(length > room || nearest[length] == UINT32_MAX) << "a longer match was missed at " << pos;
  }
  EXPECT_GT(checked, 3000u);
}

TEST(OptimalParser, FindsTheCheapestParseThatAnExhaustiveSearchFinds) {
  for (uint32_t seed = 4; seed < 10; ++seed) {
    const Bytes data = Sample(3000, seed);
    const size_t start = 2960;
    const MatchTable table(data.data(), start, data.size(), Lh7Limits, 100000, MaxMatch + 1);
    // Costs that grow with the position, as every sent code's costs do once its extra bits are counted.
    const CostModel costs = StartingCosts(data.data(), start, data.size(), Lh7Limits);
    OptimalParser parser;
    const std::vector<Token> tokens = parser.Parse(data.data(), start, data.size(), table, costs);

    auto price = [&](Token token) {
      return IsMatch(token) ? costs.LitLen[token.Symbol] + costs.Position[PositionSymbol(token.Position)]
                            : costs.LitLen[token.Symbol];
    };
    uint64_t total = 0;
    size_t at = start;
    for (Token token : tokens) {
      if (IsMatch(token)) {
        ASSERT_EQ(PlainCommonLength(&data[at], &data[at - token.Position - 1], MatchLength(token)), MatchLength(token));
        at += MatchLength(token);
      } else {
        ASSERT_EQ(token.Symbol, data[at]);
        ++at;
      }
      total += price(token);
    }
    ASSERT_EQ(at, data.size());

    // Every way through the 40 bytes, with every earlier position for a match.
    std::vector<uint64_t> best(data.size() - start + 1, UINT64_MAX);
    best[0] = 0;
    for (size_t i = 0; i < best.size() - 1; ++i) {
      const size_t pos = start + i;
      best[i + 1] = std::min(best[i + 1], best[i] + price(LiteralToken(data[pos])));
      for (size_t from = 0; from < pos; ++from) {
        const uint32_t length = PlainCommonLength(&data[pos], &data[from], static_cast<uint32_t>(best.size() - 1 - i));
        for (uint32_t l = MinMatch; l <= length; ++l)
          best[i + l] = std::min(best[i + l], best[i] + price(MatchToken(l, static_cast<uint32_t>(pos - from - 1))));
      }
    }
    EXPECT_EQ(total, best.back()) << "seed " << seed;
  }
}
