// Writes compressed streams of -lh4- to -lh7- for the tests: bits, canonical codes, block headers and symbols.
#include "test_stream.h"

#include <algorithm>

#include "test_support.h"

void PlainBitWriter::Put(uint32_t value, uint32_t width) {
  for (uint32_t i = width; i-- > 0;) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> (used_ % 8)));
    ++used_;
  }
}

Code::Code(std::vector<uint8_t> codeLengths) : lengths(std::move(codeLengths)), codes(CanonicalCodes(lengths)) {}

void Code::Put(PlainBitWriter& out, uint32_t symbol) const {
  ASSERT_NE(lengths.at(symbol), 0) << "symbol " << symbol << " has no code";
  out.Put(codes[symbol], lengths[symbol]);
}

const std::vector<uint8_t> EveryCodeLength = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};

std::vector<uint8_t> EveryPosition(const Method& method) {
  if (method.positionCodes == 14) return {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  return {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5};
}

namespace {

void PutLength3(PlainBitWriter& out, uint32_t length) {
  if (length < 7) return out.Put(length, 3);
  out.Put(7, 3);
  for (uint32_t i = 7; i < length; ++i) out.Put(1, 1);
  out.Put(0, 1);
}

size_t UsedCount(const std::vector<uint8_t>& lengths) {
  size_t count = lengths.size();
  while (count > 0 && lengths[count - 1] == 0) --count;
  return count;
}

// The lengths of the code-length or the position code in the 3-bit form; a forced count past the alphabet
// goes on with the extra lengths.
void PutPtLengths(PlainBitWriter& out, std::vector<uint8_t> lengths, uint32_t countBits, bool zeroRunAfterThird,
                  int forcedCount, const std::vector<uint8_t>& extra) {
  const size_t count = forcedCount >= 0 ? static_cast<size_t>(forcedCount) : UsedCount(lengths);
  if (count > lengths.size()) {
    lengths.insert(lengths.end(), extra.begin(), extra.end());
    lengths.resize(count, 0);
  }
  out.Put(static_cast<uint32_t>(count), countBits);
  for (size_t i = 0; i < count;) {
    PutLength3(out, lengths[i++]);
    if (zeroRunAfterThird && i == 3) {
      uint32_t zeros = 0;
      while (zeros < 3 && i + zeros < count && lengths[i + zeros] == 0) ++zeros;
      out.Put(zeros, 2);
      i += zeros;
    }
  }
}

// Literal/length lengths through the code-length code, zeros in the widest runs that fit.
void PutLitLenLengths(PlainBitWriter& out, const std::vector<uint8_t>& lengths, const Code& codeLength) {
  const size_t count = UsedCount(lengths);
  out.Put(static_cast<uint32_t>(count), 9);
  for (size_t i = 0; i < count;) {
    if (lengths[i] != 0) {
      codeLength.Put(out, lengths[i++] + 2u);
      continue;
    }
    size_t zeros = 0;
    while (i + zeros < count && lengths[i + zeros] == 0) ++zeros;
    if (zeros >= 20) {
      zeros = std::min<size_t>(zeros, 531);
      codeLength.Put(out, 2);
      out.Put(static_cast<uint32_t>(zeros - 20), 9);
    } else if (zeros >= 3) {
      zeros = std::min<size_t>(zeros, 18);
      codeLength.Put(out, 1);
      out.Put(static_cast<uint32_t>(zeros - 3), 4);
    } else {
      zeros = 1;
      codeLength.Put(out, 0);
    }
    i += zeros;
  }
}

}  // namespace

void PutBlockHeader(PlainBitWriter& out, const Block& block, const Method& method) {
  out.Put(block.size, 16);
  if (block.oneLitLen >= 0) {
    out.Put(0, 5);
    out.Put(0, 5);
    out.Put(0, 9);
    out.Put(static_cast<uint32_t>(block.oneLitLen), 9);
  } else {
    PutPtLengths(out, block.codeLength, 5, true, block.codeLengthCount, block.extraLengths);
    PutLitLenLengths(out, block.litLen, Code(block.codeLength));
  }
  if (block.onePosition >= 0) {
    out.Put(0, method.positionBits);
    out.Put(static_cast<uint32_t>(block.onePosition), method.positionBits);
  } else {
    PutPtLengths(out, block.position, method.positionBits, false, block.positionCount, block.extraLengths);
  }
}

namespace {

// The position symbol of a distance: 0 for 1, 1 for 2, else the bit width of distance - 1.
uint32_t PositionSymbol(uint32_t distance) {
  const uint32_t p = distance - 1;
  uint32_t j = 0;
  while ((p >> j) != 0) ++j;
  return j;
}

}  // namespace

SymbolWriter::SymbolWriter(PlainBitWriter& output, const Block& block)
    : out(output), litLen(block.litLen), position(block.position) {}

void SymbolWriter::Literal(uint8_t byte) {
  if (!litLen.lengths.empty()) litLen.Put(out, byte);
}

void SymbolWriter::Match(uint32_t length, uint32_t distance) {
  if (!litLen.lengths.empty()) litLen.Put(out, length + 253);
  const uint32_t j = PositionSymbol(distance);
  if (!position.lengths.empty()) position.Put(out, j);
  if (j >= 2) out.Put(distance - 1 - (1u << (j - 1)), j - 1);
}

uint32_t SymbolWriter::LiteralBits(uint8_t byte) const { return litLen.lengths.empty() ? 0 : litLen.lengths[byte]; }

uint32_t SymbolWriter::MatchBits(uint32_t length, uint32_t distance) const {
  const uint32_t j = PositionSymbol(distance);
  return (litLen.lengths.empty() ? 0 : litLen.lengths[length + 253]) + (position.lengths.empty() ? 0 : position.lengths[j]) +
         (j >= 2 ? j - 1 : 0);
}

std::vector<uint8_t> BytesAndLongMatch() {
  std::vector<uint8_t> lengths(510, 0);
  std::fill(lengths.begin(), lengths.begin() + 255, 8);
  lengths[255] = 9;
  lengths[509] = 9;
  return lengths;
}

Block TenByteMatches(uint32_t size) {
  Block block;
  block.litLen = BytesAndLongMatch();
  block.litLen[256 + 10 - 3] = 9;  // the 10-byte match in place of literal 255
  block.litLen[255] = 0;
  block.position = EveryPosition(Lh7);
  block.size = size;
  return block;
}

Bytes EncodeAsLiterals(const Bytes& data, const Method& method) {
  PlainBitWriter out;
  Block block;
  block.litLen = std::vector<uint8_t>(256, 8);
  block.onePosition = 0;
  for (size_t at = 0; at < data.size(); at += 65536) {
    const size_t size = std::min<size_t>(data.size() - at, 65536);
    block.size = static_cast<uint32_t>(size & 0xFFFF);
    PutBlockHeader(out, block, method);
    SymbolWriter symbols(out, block);
    for (size_t i = 0; i < size; ++i) symbols.Literal(data[at + i]);
  }
  return out.bytes();
}
