// One block of the compressed stream: its three codes chosen from the symbols' counts, its exact size in bits,
// and its header and symbols written out.
#include "encoder/block_writer.h"

#include <stdexcept>

#include "encoder/huffman_encoder.h"

namespace {

// Code-length symbols: 0 = one zero length, 1 = 3..18 zeros (4-bit field), 2 = 20..531 zeros (9-bit field),
// 3..18 = the lengths 1..16.
constexpr uint32_t ShortZeroRun = 3;
constexpr uint32_t ShortRunFieldBits = 4;
constexpr uint32_t LongZeroRun = 20;
constexpr uint32_t LongRunFieldBits = 9;
constexpr uint32_t FirstLengthSymbol = 3;
constexpr uint32_t RunFieldBits[3] = {0, ShortRunFieldBits, LongRunFieldBits};
constexpr uint32_t ZeroRunAfterThird = 3;   // the code-length code's own lengths carry a 2-bit zero run here
constexpr unsigned ZeroRunFieldBits = 2;

// The 3-bit form of a length: 0..6 as they are, 7 and more as 7 followed by length - 7 one bits and a zero.
uint64_t ThreeBitFormBits(uint32_t length) { return length < 7 ? 3 : 3 + (length - 7) + 1; }

void PutThreeBitForm(BitWriter& out, uint32_t length) {
  if (length < 7) return out.Put(length, 3);
  out.Put(7, 3);
  const unsigned ones = length - 7;
  out.Put((1u << ones) - 1, ones);
  out.Put(0, 1);
}

template <size_t N>
void ChooseCode(const uint32_t* counts, size_t n, SentCode<N>& code) {
  LimitedCodeLengths(counts, n, MaxCodeLength, code.Lengths.data());
  code.Single = -1;
  code.Count = 0;
  uint32_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    if (counts[i] == 0) continue;
    ++used;
    code.Count = static_cast<uint32_t>(i + 1);
    code.Single = static_cast<int>(i);
  }
  if (used >= 2) {
    code.Single = -1;
    CanonicalCodes(code.Lengths.data(), n, code.Codes.data());
  } else {
    // One symbol or none: the one-symbol form, which the reader decodes without reading bits.
    if (code.Single < 0) code.Single = 0;
    code.Count = 0;
  }
}

// The literal/length lengths as code-length symbols: zero runs shortened with the run symbols.
void RunLengthEncode(BlockPlan& plan) {
  const auto& lengths = plan.LitLen.Lengths;
  uint32_t runs = 0;
  auto emit = [&](uint32_t symbol, uint32_t extra) {
    plan.LengthRuns[runs] = static_cast<uint8_t>(symbol);
    plan.RunExtras[runs] = static_cast<uint16_t>(extra);
    ++runs;
  };
  for (uint32_t i = 0; i < plan.LitLen.Count;) {
    if (lengths[i] != 0) {
      emit(lengths[i] + FirstLengthSymbol - 1, 0);
      ++i;
      continue;
    }
    uint32_t zeros = 0;
    while (i + zeros < plan.LitLen.Count && lengths[i + zeros] == 0) ++zeros;
    i += zeros;
    if (zeros == ShortZeroRun + 15 + 1) {  // 19: one more than the short run's largest
      emit(0, 0);
      zeros -= 1;
    }
    if (zeros >= LongZeroRun) {
      emit(2, zeros - LongZeroRun);
    } else if (zeros >= ShortZeroRun) {
      emit(1, zeros - ShortZeroRun);
    } else {
      for (uint32_t k = 0; k < zeros; ++k) emit(0, 0);
    }
  }
  plan.RunCount = runs;
}

template <size_t N>
uint64_t CodeBits(const SentCode<N>& code, const uint32_t* counts, size_t n) {
  if (code.Single >= 0) return 0;
  uint64_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits += uint64_t{counts[i]} * code.Lengths[i];
  return bits;
}

// The code-length or position code's lengths in the 3-bit form, with the code-length code's zero run.
template <size_t N>
uint64_t ThreeBitListBits(const SentCode<N>& code, unsigned countBits, unsigned singleBits, bool zeroRun) {
  uint64_t bits = countBits;
  if (code.Single >= 0) return bits + singleBits;
  for (uint32_t i = 0; i < code.Count; ++i) {
    bits += ThreeBitFormBits(code.Lengths[i]);
    if (zeroRun && i + 1 == ZeroRunAfterThird) {
      bits += ZeroRunFieldBits;
      while (i + 1 < code.Count && i + 1 < ZeroRunAfterThird + 3 && code.Lengths[i + 1] == 0) ++i;
    }
  }
  return bits;
}

template <size_t N>
void PutThreeBitList(BitWriter& out, const SentCode<N>& code, unsigned countBits, unsigned singleBits, bool zeroRun) {
  out.Put(code.Count, countBits);
  if (code.Single >= 0) return out.Put(static_cast<uint32_t>(code.Single), singleBits);
  for (uint32_t i = 0; i < code.Count; ++i) {
    PutThreeBitForm(out, code.Lengths[i]);
    if (zeroRun && i + 1 == ZeroRunAfterThird) {
      uint32_t zeros = 0;
      while (i + 1 < code.Count && zeros < 3 && code.Lengths[i + 1] == 0) {
        ++zeros;
        ++i;
      }
      out.Put(zeros, ZeroRunFieldBits);
    }
  }
}

}  // namespace

SymbolCounts CountSymbols(const Token* tokens, size_t count) {
  SymbolCounts counts;
  for (size_t i = 0; i < count; ++i) counts.Add(tokens[i]);
  return counts;
}

BlockPlan PlanBlock(const SymbolCounts& counts, const MethodLimits& limits) {
  BlockPlan plan;
  ChooseCode(counts.LitLen.data(), LitLenSymbols, plan.LitLen);
  ChooseCode(counts.Position.data(), limits.PositionSymbols, plan.Position);

  std::array<uint32_t, CodeLengthSymbols> runCounts{};
  uint64_t runFields = 0;
  if (plan.LitLen.Single < 0) {
    RunLengthEncode(plan);
    for (uint32_t i = 0; i < plan.RunCount; ++i) {
      ++runCounts[plan.LengthRuns[i]];
      if (plan.LengthRuns[i] < FirstLengthSymbol) runFields += RunFieldBits[plan.LengthRuns[i]];
    }
  }
  ChooseCode(runCounts.data(), CodeLengthSymbols, plan.CodeLength);

  plan.HeaderBits = BlockSizeBits;
  plan.HeaderBits += ThreeBitListBits(plan.CodeLength, CodeLengthCountBits, CodeLengthCountBits, true);
  plan.HeaderBits += LitLenCountBits;
  if (plan.LitLen.Single >= 0) {
    plan.HeaderBits += LitLenCountBits;
  } else {
    plan.HeaderBits += CodeBits(plan.CodeLength, runCounts.data(), CodeLengthSymbols) + runFields;
  }
  plan.HeaderBits += ThreeBitListBits(plan.Position, limits.PositionCountBits, limits.PositionCountBits, false);

  plan.SymbolBits = CodeBits(plan.LitLen, counts.LitLen.data(), LitLenSymbols) +
                    CodeBits(plan.Position, counts.Position.data(), limits.PositionSymbols);
  for (uint32_t j = 2; j < limits.PositionSymbols; ++j) plan.SymbolBits += uint64_t{counts.Position[j]} * (j - 1);
  return plan;
}

void WriteBlock(BitWriter& out, const BlockPlan& plan, const Token* tokens, size_t count, const MethodLimits& limits) {
  if (count == 0 || count > MaxBlockSymbols) throw std::logic_error("block size out of range");
  out.Put(static_cast<uint32_t>(count), BlockSizeBits);
  PutThreeBitList(out, plan.CodeLength, CodeLengthCountBits, CodeLengthCountBits, true);
  if (plan.LitLen.Single >= 0) {
    out.Put(0, LitLenCountBits);
    out.Put(static_cast<uint32_t>(plan.LitLen.Single), LitLenCountBits);
  } else {
    out.Put(plan.LitLen.Count, LitLenCountBits);
    for (uint32_t i = 0; i < plan.RunCount; ++i) {
      const uint32_t symbol = plan.LengthRuns[i];
      if (plan.CodeLength.Single < 0) out.Put(plan.CodeLength.Codes[symbol], plan.CodeLength.Lengths[symbol]);
      if (symbol < FirstLengthSymbol) out.Put(plan.RunExtras[i], RunFieldBits[symbol]);
    }
  }
  PutThreeBitList(out, plan.Position, limits.PositionCountBits, limits.PositionCountBits, false);

  const auto& litLen = plan.LitLen;
  const auto& position = plan.Position;
  for (size_t i = 0; i < count; ++i) {
    const Token token = tokens[i];
    if (litLen.Single < 0) out.Put(litLen.Codes[token.Symbol], litLen.Lengths[token.Symbol]);
    if (!IsMatch(token)) continue;
    const uint32_t j = PositionSymbol(token.Position);
    if (position.Single < 0) out.Put(position.Codes[j], position.Lengths[j]);
    const uint32_t extra = PositionExtraBits(j);
    if (extra > 0) out.Put(token.Position, extra);
  }
}
