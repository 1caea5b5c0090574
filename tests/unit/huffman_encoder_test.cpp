// Length-limited code lengths against an exhaustive search, canonical codes against the plain reference, and the
// bit writer's joins against bits laid down one at a time.
#include <gtest/gtest.h>

#include <functional>

#include "encoder/bit_writer.h"
#include "encoder/huffman_encoder.h"
#include "encoder_fixtures.h"
#include "test_support.h"

namespace {

uint64_t Cost(const std::vector<uint32_t>& counts, const std::vector<uint8_t>& lengths) {
  uint64_t cost = 0;
  for (size_t i = 0; i < counts.size(); ++i) cost += uint64_t{counts[i]} * lengths[i];
  return cost;
}

// The least cost of any complete code with lengths 1..limit for the used symbols, tried one length at a time.
uint64_t BestCost(const std::vector<uint32_t>& counts, unsigned limit) {
  std::vector<uint32_t> used;
  for (uint32_t count : counts)
    if (count != 0) used.push_back(count);
  uint64_t best = UINT64_MAX;
  std::function<void(size_t, uint64_t, uint64_t)> search = [&](size_t i, uint64_t space, uint64_t cost) {
    const uint64_t full = uint64_t{1} << limit;
    if (space > full) return;
    if (i == used.size()) {
      if (space == full) best = std::min(best, cost);
      return;
    }
    for (unsigned length = 1; length <= limit; ++length)
      search(i + 1, space + (full >> length), cost + uint64_t{used[i]} * length);
  };
  search(0, 0, 0);
  return best;
}

std::vector<uint8_t> Lengths(const std::vector<uint32_t>& counts, unsigned limit) {
  std::vector<uint8_t> lengths(counts.size());
  LimitedCodeLengths(counts.data(), counts.size(), limit, lengths.data());
  return lengths;
}

uint64_t KraftSpace(const std::vector<uint8_t>& lengths, unsigned limit) {
  uint64_t space = 0;
  for (uint8_t length : lengths)
    if (length != 0) space += uint64_t{1} << (limit - length);
  return space;
}

}  // namespace

TEST(HuffmanEncoder, LimitedLengthsCostNoMoreThanAnyCompleteCodeWithinTheLimit) {
  encoder_test::Random random(1);
  for (int round = 0; round < 40; ++round) {
    const size_t n = 2 + random.Below(5);
    const unsigned limit = 3 + random.Below(2);
    std::vector<uint32_t> counts(n);
    for (uint32_t& count : counts) count = random.Below(4) == 0 ? 0 : 1 + random.Below(round % 2 ? 1000 : 5);
    if (std::count_if(counts.begin(), counts.end(), [](uint32_t c) { return c != 0; }) < 2) continue;
    const std::vector<uint8_t> lengths = Lengths(counts, limit);
    SCOPED_TRACE(::testing::PrintToString(counts));
    EXPECT_EQ(KraftSpace(lengths, limit), uint64_t{1} << limit);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(lengths[i] == 0, counts[i] == 0);
    EXPECT_EQ(Cost(counts, lengths), BestCost(counts, limit));
  }
}

TEST(HuffmanEncoder, CountsThatWouldNeedLongerCodesStopAtTheLimit) {
  // Fibonacci counts make an unlimited code 21 deep.
  std::vector<uint32_t> counts;
  for (uint32_t a = 1, b = 1; counts.size() < 22; b += a, a = b - a) counts.push_back(a);
  const std::vector<uint8_t> lengths = Lengths(counts, 16);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 16);
  EXPECT_EQ(KraftSpace(lengths, 16), uint64_t{1} << 16);
  // Fewer than two used symbols need no code at all.
  EXPECT_EQ(Lengths({0, 7, 0}, 16), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Lengths({0, 0}, 16), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(Lengths({5, 0, 5}, 16), (std::vector<uint8_t>{1, 0, 1}));
}

TEST(HuffmanEncoder, CanonicalCodesAreTheDecodersCodes) {
  const std::vector<uint8_t> lengths = {3, 0, 2, 4, 4, 3, 3, 2};
  std::vector<uint16_t> codes(lengths.size());
  CanonicalCodes(lengths.data(), lengths.size(), codes.data());
  const std::vector<uint32_t> reference = ::CanonicalCodes(lengths);
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) {
      EXPECT_EQ(codes[i], reference[i]) << "symbol " << i;
    }
}

TEST(BitWriter, JoinedPiecesEqualTheirBitsWrittenOneByOne) {
  encoder_test::Random random(2);
  std::vector<bool> plain;
  BitString joined;
  for (int piece = 0; piece < 30; ++piece) {
    BitWriter out;
    const int puts = static_cast<int>(random.Below(12));
    for (int k = 0; k < puts; ++k) {
      const unsigned count = random.Below(33);
      const uint32_t value = random.Next() << 16 | random.Next();
      out.Put(value, count);
      for (unsigned bit = count; bit-- > 0;) plain.push_back((value >> bit) & 1);
    }
    AppendBits(joined, out.Finish());
  }
  ASSERT_EQ(joined.Bits, plain.size());
  ASSERT_EQ(joined.Data.size(), (plain.size() + 7) / 8);
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ((joined.Data[i / 8] >> (7 - i % 8)) & 1, plain[i] ? 1 : 0) << i;
  if (plain.size() % 8 != 0) {
    EXPECT_EQ(joined.Data.back() & ((1u << (8 - plain.size() % 8)) - 1), 0u) << "unused bits are 0";
  }
}
