// The bit reader over an entry's compressed bytes: the WorkArea form and the register form of the decoder loop.
#include "decode/bit_reader.h"

#include "state/errors.h"
#include "state/work_area.h"

namespace {

// Refills InputBuffer with the smaller of wanted and its size, never more than the entry has left,
// so the file stops exactly at the entry's end and the next header follows without a seek.
bool RefillInputBuffer(FileHandle file, uint32_t wanted) {
  WorkArea& w = *Work;
  uint32_t size = wanted < InputBufferSize ? wanted : InputBufferSize;
  if (ReadFile(file, w.InputBuffer, size) != static_cast<int32_t>(size)) return false;
  w.InputPos = 0;
  return true;
}

}  // namespace

void AbortOnReadError() {
  ReportReadError();
  FatalAbort(1);
}

void AbortPastData() {
  ReportUnexpectedEof();
  FatalAbort(1);
}

int32_t ReadInputByte(FileHandle file, uint32_t wanted) {
  WorkArea& w = *Work;
  if (w.InputPos >= InputBufferSize) {
    if (!RefillInputBuffer(file, wanted)) return -1;
  }
  return w.InputBuffer[w.InputPos++];
}

void FillBits(uint8_t n) {
  WorkArea& w = *Work;
  // Every shift below is by at most 8 bits; the loop moves one byte at a time, so any n works.
  while (n > w.BitCount) {
    n = static_cast<uint8_t>(n - w.BitCount);
    w.BitBuf = static_cast<uint16_t>((w.BitBuf << w.BitCount) | (w.SubBitBuf >> (8 - w.BitCount)));
    if (w.CompressedLeft != 0) {
      --w.CompressedLeft;
      int32_t byte = ReadInputByte(w.ArchiveFile, w.CompressedLeft + 1);
      if (byte < 0) AbortOnReadError();
      w.SubBitBuf = static_cast<uint8_t>(byte);
    } else {
      // Beyond the entry's data the stream reads as zeros. The reader holds 16 + BitCount bits ahead of the
      // decoder, at most 23 once it has fetched, so it is the third such byte that the decoder itself needs.
      w.SubBitBuf = 0;
      if (ReadingStrictly() && ++w.BytesPastData == 3) AbortPastData();
    }
    w.BitCount = 8;
  }
  w.BitCount = static_cast<uint8_t>(w.BitCount - n);
  w.BitBuf = static_cast<uint16_t>((w.BitBuf << n) | (w.SubBitBuf >> (8 - n)));
  w.SubBitBuf = static_cast<uint8_t>(w.SubBitBuf << n);
}

uint16_t GetBits(uint8_t n) {
  uint16_t value = n == 0 ? 0 : static_cast<uint16_t>(Work->BitBuf >> (16 - n));
  FillBits(n);
  return value;
}

BitStream LoadBitStream() {
  const WorkArea& w = *Work;
  BitStream in;
  in.bits =
      (static_cast<BitWord>(w.BitBuf) << (WordBits - 16)) | (static_cast<BitWord>(w.SubBitBuf) << (WordBits - 24));
  in.count = 16 + w.BitCount;
  if (ReadingStrictly()) in.count -= 8 * w.BytesPastData;  // the zeros taken beyond the data are no valid bits
  const uint32_t pos = w.InputPos < InputBufferSize ? w.InputPos : InputBufferSize;
  uint32_t inBuffer = InputBufferSize - pos;
  if (inBuffer > w.CompressedLeft) inBuffer = w.CompressedLeft;
  in.next = w.InputBuffer + pos;
  in.end = in.next + inBuffer;
  in.beyond = w.CompressedLeft - inBuffer;
  return in;
}

// FillBits tops BitBuf up at once, and then keeps 16 + BitCount bits (BitCount 0..7); the bits held
// beyond that, in whole bytes, are what the register form took early, and go back to InputBuffer.
// When the entry's bytes are used up the count may stay below 16; the bits FillBits holds are zeros.
void StoreBitStream(BitStream in) {
  WorkArea& w = *Work;
  EnsureBits(in);
  uint32_t early = in.count >= 16 ? static_cast<uint32_t>(in.count - 16) >> 3 : 0;
  in.next -= early;
  in.count -= static_cast<int32_t>(early * 8);
  uint8_t bitCount = static_cast<uint8_t>(in.count & 7);
  w.BitBuf = PeekBits(in);
  w.SubBitBuf = static_cast<uint8_t>((in.bits >> (WordBits - 24)) & (0xFF00u >> bitCount));
  w.BitCount = bitCount;
  // FillBits holds 16 + bitCount bits; those beyond the count valid here are zeros from past the data, whole
  // bytes: 1 for a count of 8 to 15, 2 for 0 to 7 (a count below 0 has ended the run).
  if (ReadingStrictly()) w.BytesPastData = in.count < 16 ? static_cast<uint8_t>(2 - (in.count >> 3)) : 0;
  w.CompressedLeft = in.beyond + static_cast<uint32_t>(in.end - in.next);
  // An empty buffer is kept as InputBufferSize or above, as the walk left it, when nothing was taken.
  if (in.next != w.InputBuffer + InputBufferSize || w.InputPos < InputBufferSize)
    w.InputPos = static_cast<uint32_t>(in.next - w.InputBuffer);
}

BitStream RefillBitStream(BitStream in) {
  for (;;) {
    if (in.end - in.next >= static_cast<int32_t>(sizeof(BitWord))) {
      if (in.count <= WordBits - 8) TakeWordBytes(in);
      return in;
    }
    while (in.next != in.end && in.count <= WordBits - 8) {
      in.bits |= static_cast<BitWord>(*in.next) << (WordBits - 8 - in.count);
      ++in.next;
      in.count += 8;
    }
    if (in.count >= 16) return in;
    if (in.next == in.end && in.beyond == 0) {
      // Past the entry's end the stream reads as zeros; a count below 0 means the decoder has taken bits that
      // are not there. Keep the count bounded and its value mod 8.
      if (in.count < 0) {
        if (ReadingStrictly()) AbortPastData();
        in.count = (in.count & 7) - 8;
      }
      return in;
    }
    if (!RefillInputBuffer(Work->ArchiveFile, in.beyond)) AbortOnReadError();
    const uint32_t size = in.beyond < InputBufferSize ? in.beyond : InputBufferSize;
    in.next = Work->InputBuffer;
    in.end = in.next + size;
    in.beyond -= size;
  }
}
