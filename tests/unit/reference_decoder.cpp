// A plain decoder of one entry's data, kept beside the fast one to check it.
#include "reference_decoder.h"

#include <cstdlib>

namespace {

constexpr uint32_t InputSize = 16384;
constexpr uint32_t WindowSize = 65536;
constexpr uint32_t NodeCount = 1019;
constexpr uint32_t NoZeroRun = 0;

}  // namespace

void ReferenceDecoder::Fail(const char* message) {
  output_->fail(message);
  std::abort();
}

// The buffer is refilled with the smaller of what the entry has left and its size, never more.
int32_t ReferenceDecoder::ReadInputByte(uint32_t wanted) {
  if (inputPos_ >= InputSize) {
    const uint32_t size = wanted < InputSize ? wanted : InputSize;
    if (ReadFile(file_, inputBuffer_, size) != static_cast<int32_t>(size)) return -1;
    inputPos_ = 0;
  }
  return inputBuffer_[inputPos_++];
}

// Moves n bits into bitBuf_, a byte at a time through subBitBuf_; past the entry's bytes zeros come in.
void ReferenceDecoder::FillBits(uint32_t n) {
  while (n > bitCount_) {
    n -= bitCount_;
    bitBuf_ = static_cast<uint16_t>((bitBuf_ << bitCount_) | (subBitBuf_ >> (8 - bitCount_)));
    if (compressedLeft_ != 0) {
      --compressedLeft_;
      const int32_t byte = ReadInputByte(compressedLeft_ + 1);
      if (byte < 0) Fail("Read ERROR");
      subBitBuf_ = static_cast<uint8_t>(byte);
    } else {
      subBitBuf_ = 0;
    }
    bitCount_ = 8;
  }
  bitCount_ = static_cast<uint8_t>(bitCount_ - n);
  bitBuf_ = static_cast<uint16_t>((bitBuf_ << n) | (subBitBuf_ >> (8 - n)));
  subBitBuf_ = static_cast<uint8_t>(subBitBuf_ << n);
}

uint32_t ReferenceDecoder::GetBits(uint32_t n) {
  const uint32_t value = n == 0 ? 0 : bitBuf_ >> (16 - n);
  FillBits(n);
  return value;
}

// Canonical codes by increasing length, then symbol. Only a complete set of lengths up to 16 is built; a set
// of zeros changes nothing, every other set is a bad table.
void ReferenceDecoder::BuildDecodeTable(uint32_t n, const uint8_t* lengths, uint32_t tableBits, uint16_t* table) {
  uint32_t count[17] = {};
  for (uint32_t symbol = 0; symbol < n; ++symbol) {
    if (lengths[symbol] > 16) Fail("Bad table");
    ++count[lengths[symbol]];
  }
  uint32_t weights = 0;
  for (uint32_t length = 1; length <= 16; ++length) weights += count[length] << (16 - length);
  if (weights == 0) return;
  if (weights != 65536) Fail("Bad table");

  uint32_t start[18];
  start[1] = 0;
  for (uint32_t length = 1; length <= 16; ++length) start[length + 1] = (start[length] + (count[length] << (16 - length))) & 0xFFFF;
  const uint32_t jut = 16 - tableBits;
  uint32_t weight[17];
  for (uint32_t length = 1; length <= 16; ++length) {
    if (length <= tableBits) {
      start[length] >>= jut;
      weight[length] = 1u << (tableBits - length);
    } else {
      weight[length] = 1u << (16 - length);
    }
  }
  const uint32_t uncovered = start[tableBits + 1] >> jut;
  if (uncovered != 0)
    for (uint32_t i = uncovered; i < (1u << tableBits); ++i) table[i] = 0;

  uint32_t avail = n;
  const uint32_t mask = 1u << (15 - tableBits);
  for (uint32_t symbol = 0; symbol < n; ++symbol) {
    const uint32_t length = lengths[symbol];
    if (length == 0) continue;
    const uint32_t next = start[length] + weight[length];
    if (length <= tableBits) {
      for (uint32_t i = start[length]; i < next; ++i) table[i] = static_cast<uint16_t>(symbol);
    } else {
      uint32_t code = start[length];
      uint16_t* slot = &table[code >> jut];
      for (uint32_t step = 0; step < length - tableBits; ++step) {
        if (*slot == 0) {
          TreeLeft[avail] = 0;
          TreeRight[avail] = 0;
          *slot = static_cast<uint16_t>(avail++);
        }
        slot = (code & mask) != 0 ? &TreeRight[*slot] : &TreeLeft[*slot];
        code <<= 1;
      }
      *slot = static_cast<uint16_t>(symbol);
    }
    start[length] = next & 0xFFFF;
  }
}

// The table entry under the top bits, then down the tree with the bits below them; a walk that does not
// end within 16 - tableBits steps, or leaves the nodes, is a bad table.
uint32_t ReferenceDecoder::Lookup(const uint16_t* table, uint32_t tableBits, uint32_t n, const uint8_t* lengths) {
  uint32_t symbol = table[bitBuf_ >> (16 - tableBits)];
  uint32_t mask = 1u << (15 - tableBits);
  uint32_t steps = 0;
  while (symbol >= n) {
    if (steps == 16 - tableBits || symbol >= NodeCount) Fail("Bad table");
    symbol = (bitBuf_ & mask) != 0 ? TreeRight[symbol] : TreeLeft[symbol];
    mask >>= 1;
    ++steps;
  }
  FillBits(lengths[symbol]);
  return symbol;
}

// The code-length code (19 symbols, a zero run after the third length) or the position code (nn symbols).
// Lengths past the alphabet are read and left unused.
void ReferenceDecoder::ReadPtLengths(uint32_t nn, uint32_t nbit, uint32_t special) {
  const uint32_t count = GetBits(nbit);
  if (count == 0) {
    for (uint32_t i = 0; i < nn; ++i) PtLengths[i] = 0;
    const uint32_t symbol = GetBits(nbit);
    if (symbol >= nn) Fail("Bad table");
    for (uint16_t& entry : PtTable) entry = static_cast<uint16_t>(symbol);
    return;
  }
  uint32_t i = 0;
  while (i < count) {
    uint32_t length = GetBits(3);
    if (length == 7) {
      uint32_t ones = 0;
      while (ones < 16 && (bitBuf_ & (0x8000u >> ones)) != 0) ++ones;
      length += ones;
      FillBits(ones + 1);
    }
    PtLengths[i] = static_cast<uint8_t>(length);
    ++i;
    if (i == special) {
      const uint32_t zeros = GetBits(2);
      for (uint32_t k = 0; k < zeros; ++k) PtLengths[i + k] = 0;
      i += zeros;
    }
  }
  for (; i < nn; ++i) PtLengths[i] = 0;
  BuildDecodeTable(nn, PtLengths, 8, PtTable);
}

// The 510 literal/length lengths through the code-length code; a count or a zero run past 510 is a bad table.
void ReferenceDecoder::ReadLitLenLengths() {
  const uint32_t count = GetBits(9);
  if (count == 0) {
    for (uint8_t& length : LitLenLengths) length = 0;
    const uint32_t symbol = GetBits(9);
    if (symbol >= 510) Fail("Bad table");
    for (uint16_t& entry : LitLenTable) entry = static_cast<uint16_t>(symbol);
    return;
  }
  if (count > 510) Fail("Bad table");
  uint32_t i = 0;
  while (i < count) {
    const uint32_t symbol = Lookup(PtTable, 8, 19, PtLengths);
    if (symbol >= 3) {
      LitLenLengths[i] = static_cast<uint8_t>(symbol - 2);
      ++i;
      continue;
    }
    uint32_t zeros = 1;
    if (symbol == 1) zeros = GetBits(4) + 3;
    if (symbol == 2) zeros = GetBits(9) + 20;
    if (i + zeros > 510) Fail("Bad table");
    for (uint32_t k = 0; k < zeros; ++k) LitLenLengths[i + k] = 0;
    i += zeros;
  }
  for (; i < 510; ++i) LitLenLengths[i] = 0;
  BuildDecodeTable(510, LitLenLengths, 12, LitLenTable);
}

uint32_t ReferenceDecoder::DecodeLitLen() {
  if (blockLeft_ == 0) {
    blockLeft_ = static_cast<uint16_t>(GetBits(16));
    ReadPtLengths(19, 5, 3);
    ReadLitLenLengths();
    ReadPtLengths(positionCodes_, positionBits_, NoZeroRun);
  }
  --blockLeft_;
  return Lookup(LitLenTable, 12, 510, LitLenLengths);
}

uint32_t ReferenceDecoder::DecodePosition() {
  const uint32_t j = Lookup(PtTable, 8, positionCodes_, PtLengths);
  if (j <= 1) return j;
  return (1u << (j - 1)) + GetBits(j - 1);
}

void ReferenceDecoder::HandOver(uint32_t length, uint32_t done, uint32_t total) {
  output_->sink(Window, length);
  if (output_->progress) output_->progress(done, total);
}

void ReferenceDecoder::DecodeEntry(FileHandle file, char digit, uint32_t compressedSize, uint32_t uncompressedSize,
                                   const ReferenceOutput& output) {
  output_ = &output;
  file_ = file;
  inputPos_ = 0xFFFFFFFF;
  compressedLeft_ = compressedSize;
  const uint32_t total = uncompressedSize;
  positionCodes_ = digit >= '6' ? 17 : 14;
  positionBits_ = digit >= '6' ? 5 : 4;
  bitBuf_ = 0;
  subBitBuf_ = 0;
  bitCount_ = 0;
  FillBits(16);
  blockLeft_ = 0;

  uint32_t done = 0;
  uint32_t fill = 0;
  while (done < total) {
    const uint32_t symbol = DecodeLitLen();
    if (symbol <= 255) {
      Window[fill++] = static_cast<uint8_t>(symbol);
      if (fill == WindowSize) {
        HandOver(WindowSize, done + 1, total);
        fill = 0;
      }
      ++done;
      continue;
    }
    uint32_t length = symbol - 253;
    const uint32_t position = DecodePosition();
    // The output never runs past the entry's size: a final match is cut there.
    if (length > total - done) length = total - done;
    done += length;
    const uint32_t from = (fill - position - 1) & (WindowSize - 1);
    for (uint32_t k = 0; k < length; ++k) {
      Window[fill] = Window[(from + k) & (WindowSize - 1)];
      ++fill;
      if (fill == WindowSize) {
        HandOver(WindowSize, done, total);
        fill = 0;
      }
    }
  }
  // The count shown at the end passes the total; it stops at the largest count for entries near 4 GiB.
  if (fill != 0) HandOver(fill, done + fill < done ? UINT32_MAX : done + fill, total);
}

// The progress shown lags one chunk: it counts the bytes copied before the chunk.
void ReferenceDecoder::CopyStored(FileHandle file, uint32_t size, const ReferenceOutput& output) {
  output_ = &output;
  uint32_t left = size;
  while (left > 0) {
    const uint32_t chunk = left < WindowSize ? left : WindowSize;
    if (ReadFile(file, Window, chunk) != static_cast<int32_t>(chunk)) Fail("Read ERROR");
    HandOver(chunk, size - left, size);
    left -= chunk;
  }
}
