// A plain decoder of one entry's data, kept beside the fast one to check it: the bit reader that takes one
// byte at a time into a 16-bit register, the table builder and its lookup, the block decoder and the stored
// copy, each written out step by step over its own state. It is slow and meant to be obviously right.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/platform.h"

// Where the reference's output and failures go.
struct ReferenceOutput {
  std::function<void(const uint8_t* data, uint32_t length)> sink;
  // Left empty, no progress is reported (as while an entry is captured as text).
  std::function<void(uint32_t done, uint32_t total)> progress;
  // "Read ERROR" or "Bad table"; it must not return.
  std::function<void(const char* message)> fail;
};

class ReferenceDecoder {
 public:
  // Decodes an entry of -lh4- to -lh7- (digit '4'..'7') whose data starts at file's position.
  void DecodeEntry(FileHandle file, char digit, uint32_t compressedSize, uint32_t uncompressedSize,
                   const ReferenceOutput& output);
  // Copies a stored entry of size bytes from file's position.
  void CopyStored(FileHandle file, uint32_t size, const ReferenceOutput& output);

  // What a decoder keeps from one entry to the next: the window, and the tables with the lengths and
  // trees they were built from (a lookup may reach into what an earlier block left).
  uint8_t Window[65536] = {};
  uint16_t LitLenTable[4096] = {};
  uint16_t PtTable[256] = {};
  uint16_t TreeLeft[1019] = {};
  uint16_t TreeRight[1019] = {};
  uint8_t LitLenLengths[510] = {};
  uint8_t PtLengths[128] = {};

 private:
  [[noreturn]] void Fail(const char* message);
  int32_t ReadInputByte(uint32_t wanted);
  void FillBits(uint32_t n);
  uint32_t GetBits(uint32_t n);
  void BuildDecodeTable(uint32_t n, const uint8_t* lengths, uint32_t tableBits, uint16_t* table);
  uint32_t Lookup(const uint16_t* table, uint32_t tableBits, uint32_t n, const uint8_t* lengths);
  void ReadPtLengths(uint32_t nn, uint32_t nbit, uint32_t special);
  void ReadLitLenLengths();
  uint32_t DecodeLitLen();
  uint32_t DecodePosition();
  void HandOver(uint32_t length, uint32_t done, uint32_t total);

  const ReferenceOutput* output_ = nullptr;
  FileHandle file_ = NoFile;
  uint8_t inputBuffer_[16384] = {};
  uint32_t inputPos_ = 0;
  uint32_t compressedLeft_ = 0;
  uint16_t bitBuf_ = 0;
  uint8_t subBitBuf_ = 0;
  uint8_t bitCount_ = 0;
  uint16_t blockLeft_ = 0;
  uint32_t positionCodes_ = 0;
  uint32_t positionBits_ = 0;
};
