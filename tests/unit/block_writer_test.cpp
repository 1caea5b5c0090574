// Blocks: the size a plan reckons is the size written, in every form of the header; the cuts between blocks.
#include <gtest/gtest.h>

#include "encoder/bit_writer.h"
#include "encoder/block_splitter.h"
#include "encoder/block_writer.h"
#include "encoder_fixtures.h"

namespace {

uint64_t WrittenBits(const std::vector<Token>& tokens, const MethodLimits& limits) {
  BitWriter out;
  WriteBlock(out, PlanBlock(CountSymbols(tokens.data(), tokens.size()), limits), tokens.data(), tokens.size(), limits);
  return out.Finish().Bits;
}

std::vector<Token> RandomTokens(size_t count, uint32_t literals, uint32_t lengths, uint32_t window, uint32_t seed) {
  encoder_test::Random random(seed);
  std::vector<Token> tokens;
  for (size_t i = 0; i < count; ++i) {
    if (lengths != 0 && random.Below(3) == 0) {
      tokens.push_back(MatchToken(MinMatch + random.Below(lengths), random.Below(window)));
    } else {
      tokens.push_back(LiteralToken(static_cast<uint8_t>(random.Below(literals))));
    }
  }
  return tokens;
}

}  // namespace

TEST(BlockWriter, PlannedSizeIsTheSizeWrittenInEveryFormOfTheHeader) {
  struct Case {
    const char* Name;
    std::vector<Token> Tokens;
  };
  std::vector<Case> cases = {
      {"one literal", {LiteralToken('A')}},
      {"one literal many times", std::vector<Token>(5000, LiteralToken('A'))},
      {"one match, one position", std::vector<Token>(300, MatchToken(256, 0))},
      {"literals only", RandomTokens(3000, 256, 0, 1, 1)},
      {"two literals", RandomTokens(1000, 2, 0, 1, 2)},
      {"matches everywhere", RandomTokens(20000, 256, 254, 65536, 3)},
      {"few symbols far apart", RandomTokens(20000, 40, 2, 4096, 4)},
      {"the largest block", RandomTokens(MaxBlockSymbols, 256, 254, 65536, 5)},
  };
  // Zero runs of every size between used symbols: 1, 2, 18, 19, 20 and more.
  std::vector<Token> gaps;
  for (uint32_t symbol : {0u, 2u, 5u, 24u, 44u, 65u, 300u, 509u}) {
    gaps.push_back(symbol < 256 ? LiteralToken(static_cast<uint8_t>(symbol)) : MatchToken(symbol - MatchSymbolBias, 5));
  }
  cases.push_back({"zero runs", gaps});
  for (const MethodLimits& limits : {Lh5Limits, Lh6Limits, Lh7Limits}) {
    for (Case& c : cases) {
      for (Token& token : c.Tokens)
        if (IsMatch(token)) token.Position = static_cast<uint16_t>(token.Position % limits.WindowSize);
      const BlockPlan plan = PlanBlock(CountSymbols(c.Tokens.data(), c.Tokens.size()), limits);
      EXPECT_EQ(plan.Bits(), WrittenBits(c.Tokens, limits)) << c.Name << " -lh" << limits.Digit << "-";
    }
  }
  BitWriter out;
  const std::vector<Token> tooMany(MaxBlockSymbols + 1, LiteralToken(0));
  EXPECT_THROW(WriteBlock(out, PlanBlock(CountSymbols(tooMany.data(), tooMany.size()), Lh7Limits), tooMany.data(),
                          tooMany.size(), Lh7Limits),
               std::logic_error);
}

TEST(BlockSplitter, CutsWhereTheStatisticsChangeAndKeepsEveryBlockWithinTheLimit) {
  // Two halves that share no symbol: the cut falls at the seam.
  std::vector<Token> tokens = RandomTokens(30000, 64, 0, 1, 6);
  const std::vector<Token> other = RandomTokens(30000, 64, 0, 1, 7);
  for (Token token : other) tokens.push_back(LiteralToken(static_cast<uint8_t>(token.Symbol + 128)));
  std::vector<size_t> ends = SplitBlocks(tokens.data(), tokens.size(), 1024, 8);
  ASSERT_EQ(ends.size(), 2u) << ::testing::PrintToString(ends);
  EXPECT_NEAR(static_cast<double>(ends[0]), 30000.0, 8.0);
  EXPECT_EQ(ends[1], tokens.size());

  // The same statistics throughout make one block, as large as a block may be.
  const std::vector<Token> even = RandomTokens(MaxBlockSymbols, 256, 254, 65536, 8);
  EXPECT_EQ(SplitBlocks(even.data(), even.size(), 2048, 128), std::vector<size_t>{MaxBlockSymbols});

  // More tokens than one block holds: every block within the limit, the cuts rising to the end.
  const std::vector<Token> many = RandomTokens(200000, 256, 254, 65536, 9);
  for (size_t unit : {1000, 4096, 65535}) {
    ends = SplitBlocks(many.data(), many.size(), unit, unit / 8 + 1);
    size_t from = 0;
    for (size_t end : ends) {
      EXPECT_GT(end, from);
      EXPECT_LE(end - from, MaxBlockSymbols);
      from = end;
    }
    EXPECT_EQ(from, many.size());
  }
}
