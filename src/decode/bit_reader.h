// Serves one entry's compressed bytes from the archive file as a stream of bits, most significant bit first.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

// Fetches the next compressed byte; wanted counts the entry's bytes not yet taken, this one included.
// Returns the byte, or -1 when a refill from the file fails.
int32_t ReadInputByte(FileHandle file, uint32_t wanted);
// Drops the top n bits of BitBuf and shifts the next n bits of the stream into its low end; any n.
void FillBits(uint8_t n);
// Returns the top n (0..16) bits of BitBuf, then consumes them.
uint16_t GetBits(uint8_t n);
// A failed or short read of the archive while decoding: "Read ERROR", then the process ends with status 1.
[[noreturn]] void AbortOnReadError();
// A stream that needs bits beyond its entry's data, where reading strictly: "Unexpeted EOF", then the process
// ends with status 1.
[[noreturn]] void AbortPastData();

// The same reader held in registers for the decoder's symbol loop. LoadBitStream takes over the
// WorkArea's reader state and StoreBitStream gives it back exactly as FillBits would have left it after
// the same bits, so the two forms can take turns; in between the WorkArea's reader fields are stale.
// It is passed by value, so that the compiler can keep it in registers.
//
// The register is a machine word: 64 bits on 64-bit targets, and 32 on i686, where a 64-bit value would
// take two registers of the few there are and every shift of it several instructions. Either way a
// refill leaves at least 16 bits, enough for any code or extra-bit field.
//
// The register form takes bytes from InputBuffer ahead of need, as many as fit, but asks the file for
// the next 16,384 bytes only when fewer than 16 bits are left, which is when FillBits would ask. FillBits
// asks as soon as the bits are dropped, the register form at the next EnsureBits: a caller that hands
// output on in between calls EnsureBits first, so that reads and output keep FillBits's order. Store
// hands back the bytes taken beyond the 16 + BitCount bits that FillBits keeps.
using BitWord = uintptr_t;
inline constexpr int32_t WordBits = sizeof(BitWord) * 8;
static_assert(WordBits == 32 || WordBits == 64);

struct BitStream {
  BitWord bits;         // next bit at the top; below the valid bits: zeros, or copies of the bytes that follow
  int32_t count;        // valid bits; EnsureBits makes it 16 or more unless the entry is used up (then zeros follow)
  const uint8_t* next;  // InputBuffer + InputPos
  const uint8_t* end;   // end of the entry's bytes in InputBuffer; equal to next when none are left there
  uint32_t beyond;      // the entry's bytes not yet read into InputBuffer (CompressedLeft = beyond + end - next)
};

BitStream LoadBitStream();
void StoreBitStream(BitStream in);
// Tops the register up from InputBuffer and, when fewer than 16 bits are left, from the file.
BitStream RefillBitStream(BitStream in);

// A word's worth of bytes, the first in the top byte: one load and a byte swap.
inline BitWord ReadBigEndianWord(const uint8_t* p) {
  BitWord value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) return value;
  if constexpr (sizeof(BitWord) == 8) return static_cast<BitWord>(__builtin_bswap64(value));
  return static_cast<BitWord>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

// Tops the register up with whole bytes from a word's worth of readable bytes of InputBuffer. The bits
// below the bytes taken are copies of the bytes that follow, so a later load ORs the same values over them.
inline void TakeWordBytes(BitStream& in) {
  in.bits |= ReadBigEndianWord(in.next) >> in.count;
  const uint32_t taken = static_cast<uint32_t>(WordBits - in.count) >> 3;
  in.next += taken;
  in.count += static_cast<int32_t>(taken * 8);
}

// At least needed (up to 16) valid bits afterwards, unless the entry's bytes are used up (then zeros
// follow). Whatever it needs, a refill brings the count to 16 or more.
template <int32_t needed = 16>
inline void EnsureBits(BitStream& in) {
  static_assert(needed <= 16);
  if (in.count >= needed) [[likely]]
    return;
  if (in.end - in.next >= static_cast<int32_t>(sizeof(BitWord))) {
    TakeWordBytes(in);
  } else {
    in = RefillBitStream(in);
  }
}
// The next 16 bits of the stream; call EnsureBits first.
inline uint16_t PeekBits(const BitStream& in) { return static_cast<uint16_t>(in.bits >> (WordBits - 16)); }
// The top n (1..16) bits of the register, whether valid or not.
inline uint32_t TopBits(const BitStream& in, uint32_t n) { return static_cast<uint32_t>(in.bits >> (WordBits - n)); }
// Drops n (0..16) bits; call EnsureBits first.
inline void DropBits(BitStream& in, uint32_t n) {
  in.bits <<= n;
  in.count -= static_cast<int32_t>(n);
}
// Returns and drops the next n (1..16) bits; calls EnsureBits itself.
inline uint32_t TakeBits(BitStream& in, uint32_t n) {
  EnsureBits(in);
  uint32_t value = TopBits(in, n);
  DropBits(in, n);
  return value;
}
