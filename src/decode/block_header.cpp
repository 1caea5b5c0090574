// Reads the header of each block of -lh4- to -lh7- data: its symbol count, then its three codes, each sent
// as a list of code lengths, into the WorkArea's tables.
#include "decode/block_header.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "decode/bit_reader.h"
#include "decode/huffman_table.h"
#include "state/work_area.h"

namespace {

constexpr uint8_t LitLenCountBits = 9;
constexpr uint16_t CodeLengthSymbols = 19;
constexpr uint8_t CodeLengthCountBits = 5;
constexpr uint16_t ZeroRunAfterThird = 3;  // the code-length code's lengths carry a zero run after the third
constexpr uint16_t NoZeroRun = 0;
constexpr uint8_t BlockSizeBits = 16;

// NP and PBIT of -lh4- to -lh7-, by method digit.
struct MethodParameters {
  uint16_t positionCodes;
  uint16_t positionBits;
};
constexpr MethodParameters Methods[4] = {{14, 4}, {14, 4}, {MaxPositionCodes, 5}, {MaxPositionCodes, 5}};

// Code-length symbols 0..2 stand for runs of zero lengths: base + a field of extra bits.
struct ZeroRun {
  uint8_t extraBits;
  uint16_t base;
};
constexpr ZeroRun ZeroRuns[3] = {{0, 1}, {4, 3}, {9, 20}};
constexpr uint16_t FirstLengthSymbol = 3;  // code-length symbols 3..18 are the lengths 1..16

}  // namespace

void StartDecoder(uint8_t digit) {
  WorkArea& w = *Work;
  const MethodParameters& method = Methods[(digit - '4') & 3];
  w.PositionCodes = method.positionCodes;
  w.PositionBits = method.positionBits;
  w.BitBuf = 0;
  w.SubBitBuf = 0;
  w.BitCount = 0;
  if (ReadingStrictly()) w.BytesPastData = 0;
  FillBits(16);
  w.BlockLeft = 0;
}

namespace {

// The one-symbol form of a code: no lengths, and every table entry names the symbol read next, which
// then takes no bits. A symbol outside the alphabet could only lead lookups into stale trees.
void ReadOneSymbol(uint16_t n, uint8_t bits, uint8_t* lengths, uint16_t* table, uint32_t tableSize) {
  memset(lengths, 0, n);
  const uint16_t symbol = GetBits(bits);
  if (symbol >= n) RefuseBadTable();
  for (uint32_t i = 0; i < tableSize; ++i) table[i] = symbol;
}

// The WorkArea's tables as these codes fill them: one entry per index of the table bits, one length per
// literal/length symbol, and trees for the longest alphabet (the tree builder's node count is 2n - 1).
static_assert(std::extent_v<decltype(WorkArea::LitLenTable)> == 1u << LitLenTableBits);
static_assert(std::extent_v<decltype(WorkArea::PtTable)> == 1u << PtTableBits);
static_assert(std::extent_v<decltype(WorkArea::LitLenLengths)> == LitLenSymbols);
static_assert(TreeNodes == 2 * LitLenSymbols - 1);
// A count field of at most 5 bits (CodeLengthCountBits; PBIT is 4 or 5) names at most 31 lengths; with the zero
// run after the third, at most the first 31 entries of PtLengths are written, and zeros fill them up to the size
// of the alphabet, 19 or NP.
static_assert(sizeof(WorkArea::PtLengths) >= (1u << CodeLengthCountBits) - 1);
static_assert(sizeof(WorkArea::PtLengths) >= CodeLengthSymbols && sizeof(WorkArea::PtLengths) >= MaxPositionCodes);

// Reads the lengths of the code-length code (nn 19) or the position code (nn NP) and builds PtTable.
// A count above nn is allowed: the lengths past the alphabet are read and left unused.
void ReadPtLengths(uint16_t nn, uint8_t nbit, uint16_t zeroRunAfter) {
  WorkArea& w = *Work;
  uint16_t count = GetBits(nbit);
  if (count == 0) return ReadOneSymbol(nn, nbit, w.PtLengths, w.PtTable, std::size(w.PtTable));
  uint32_t i = 0;
  while (i < count) {
    uint32_t length = GetBits(3);
    if (length == 7) {
      uint32_t ones = 0;
      while (ones < 16 && (w.BitBuf & (0x8000u >> ones)) != 0) ++ones;
      length += ones;
      FillBits(static_cast<uint8_t>(ones + 1));
    }
    w.PtLengths[i++] = static_cast<uint8_t>(length);
    if (i == zeroRunAfter) {
      uint32_t zeros = GetBits(2);
      memset(w.PtLengths + i, 0, zeros);
      i += zeros;
    }
  }
  if (i < nn) memset(w.PtLengths + i, 0, nn - i);
  BuildDecodeTable(nn, w.PtLengths, PtTableBits, w.PtTable);
}

// Reads the literal/length code's lengths through the code-length code in PtTable and builds LitLenTable.
void ReadLitLenLengths() {
  WorkArea& w = *Work;
  uint16_t count = GetBits(LitLenCountBits);
  if (count == 0)
    return ReadOneSymbol(LitLenSymbols, LitLenCountBits, w.LitLenLengths, w.LitLenTable, std::size(w.LitLenTable));
  if (count > LitLenSymbols) RefuseBadTable();
  uint32_t i = 0;
  while (i < count) {
    uint16_t symbol = LookupSymbol(w.PtTable, PtTableBits, CodeLengthSymbols, w.BitBuf);
    FillBits(w.PtLengths[symbol]);
    if (symbol >= FirstLengthSymbol) {
      w.LitLenLengths[i++] = static_cast<uint8_t>(symbol - (FirstLengthSymbol - 1));
      continue;
    }
    const ZeroRun& run = ZeroRuns[symbol];
    uint32_t zeros = run.base + GetBits(run.extraBits);
    if (zeros > LitLenSymbols - i) RefuseBadTable();
    memset(w.LitLenLengths + i, 0, zeros);
    i += zeros;
  }
  memset(w.LitLenLengths + i, 0, LitLenSymbols - i);
  BuildDecodeTable(LitLenSymbols, w.LitLenLengths, LitLenTableBits, w.LitLenTable);
}

}  // namespace

void ReadBlockHeader() {
  WorkArea& w = *Work;
  w.BlockLeft = GetBits(BlockSizeBits);
  ReadPtLengths(CodeLengthSymbols, CodeLengthCountBits, ZeroRunAfterThird);
  ReadLitLenLengths();
  // The position code replaces the code-length code in PtTable for the rest of the block.
  ReadPtLengths(w.PositionCodes, static_cast<uint8_t>(w.PositionBits), NoZeroRun);
}
