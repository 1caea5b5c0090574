// One block of the compressed stream: its three codes chosen from the symbols' counts, its exact size in bits,
// and its header and symbols written out.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "encoder/bit_writer.h"
#include "encoder/lzh_stream.h"

struct SymbolCounts {
  std::array<uint32_t, LitLenSymbols> LitLen{};
  std::array<uint32_t, MaxPositionSymbols> Position{};
  uint32_t Tokens = 0;

  void Add(Token token) {
    ++LitLen[token.Symbol];
    if (IsMatch(token)) ++Position[PositionSymbol(token.Position)];
    ++Tokens;
  }
};

SymbolCounts CountSymbols(const Token* tokens, size_t count);

// One Huffman code as a block header sends it: the lengths, or a single symbol sent alone that costs no bits
// (Single >= 0). Count is how many lengths the header lists.
template <size_t N>
struct SentCode {
  std::array<uint8_t, N> Lengths{};
  std::array<uint16_t, N> Codes{};
  int Single = -1;
  uint32_t Count = 0;
};

// Everything the header of one block sends, with its size.
struct BlockPlan {
  SentCode<LitLenSymbols> LitLen;
  SentCode<MaxPositionSymbols> Position;
  SentCode<CodeLengthSymbols> CodeLength;
  std::array<uint8_t, LitLenSymbols + 1> LengthRuns{};   // the literal/length lengths as code-length symbols
  std::array<uint16_t, LitLenSymbols + 1> RunExtras{};   // with the extra field of the zero runs
  uint32_t RunCount = 0;
  uint64_t HeaderBits = 0;
  uint64_t SymbolBits = 0;   // the block's symbols with their extra bits
  uint64_t Bits() const { return HeaderBits + SymbolBits; }
};

// Chooses the block's codes for these counts; the size it gives holds for any number of tokens, but only a block
// of 1 .. 65,535 tokens can be written.
BlockPlan PlanBlock(const SymbolCounts& counts, const MethodLimits& limits);

// Writes the header and the tokens the plan was made for.
void WriteBlock(BitWriter& out, const BlockPlan& plan, const Token* tokens, size_t count, const MethodLimits& limits);
