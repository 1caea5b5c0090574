// Writes compressed streams of -lh4- to -lh7- for the tests: bits, canonical codes, block headers and symbols.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "package/lzh_writer.h"

class PlainBitWriter {
 public:
  void Put(uint32_t value, uint32_t width);
  const Bytes& bytes() const { return bytes_; }
  // Bits written so far.
  uint64_t size() const { return used_; }

 private:
  Bytes bytes_;
  uint64_t used_ = 0;
};

// A canonical code made from its lengths: by increasing length, then symbol.
struct Code {
  explicit Code(std::vector<uint8_t> codeLengths);
  void Put(PlainBitWriter& out, uint32_t symbol) const;
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
};

// 13 lengths of 4 bits and 6 of 5: a complete code-length code in which every length and run has a code.
extern const std::vector<uint8_t> EveryCodeLength;

struct Method {
  char digit;
  uint32_t positionCodes;
  uint32_t positionBits;
};
inline constexpr Method Lh4{'4', 14, 4}, Lh5{'5', 14, 4}, Lh6{'6', 17, 5}, Lh7{'7', 17, 5};
inline constexpr Method Methods[] = {Lh4, Lh5, Lh6, Lh7};

// A complete position code over all NP symbols.
std::vector<uint8_t> EveryPosition(const Method& method);

// The codes of one block; a code of one symbol goes out in the one-symbol form. The count fields normally
// give the lengths up to the last one in use; a forced count gives that many, the ones past the alphabet
// taken from the extra lengths (zeros where they run out).
struct Block {
  uint32_t size = 0;  // 0 stands for 65,536 symbols
  std::vector<uint8_t> codeLength = EveryCodeLength;
  std::vector<uint8_t> litLen;
  int oneLitLen = -1;
  std::vector<uint8_t> position;
  int onePosition = -1;
  int codeLengthCount = -1;
  int positionCount = -1;
  std::vector<uint8_t> extraLengths;
};

void PutBlockHeader(PlainBitWriter& out, const Block& block, const Method& method);

// Writes symbols with the block's codes.
struct SymbolWriter {
  SymbolWriter(PlainBitWriter& output, const Block& block);
  void Literal(uint8_t byte);
  void Match(uint32_t length, uint32_t distance);
  // The bits that Literal and Match write.
  uint32_t LiteralBits(uint8_t byte) const;
  uint32_t MatchBits(uint32_t length, uint32_t distance) const;
  PlainBitWriter& out;
  Code litLen;
  Code position;
};

// 255 literals 0..254 of 8 bits, literal 255 and the 256-byte match (509) of 9 bits.
std::vector<uint8_t> BytesAndLongMatch();
// A -lh7- block of size symbols: literals 0..254, the 10-byte and the 256-byte match, every position.
Block TenByteMatches(uint32_t size);

// The data as literals in blocks of at most 65,536, each byte of 8 bits: a stream any text fits in.
Bytes EncodeAsLiterals(const Bytes& data, const Method& method = Lh5);
