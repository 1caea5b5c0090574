// Writes the compressed stream most significant bit first, and joins separately written pieces bit-exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Bits written so far: Data holds them packed from the top bit of its first byte; the last byte's unused low
// bits are 0.
struct BitString {
  std::vector<uint8_t> Data;
  uint64_t Bits = 0;
};

class BitWriter {
 public:
  // Writes the low count bits of value (count at most 32), the highest first.
  void Put(uint32_t value, unsigned count) {
    Pending = (Pending << count) | (value & LowMask(count));
    PendingBits += count;
    if (PendingBits >= 32) Spill();
  }
  void Reserve(size_t bytes) { Out.reserve(bytes); }
  BitString Finish();

 private:
  static uint64_t LowMask(unsigned count) { return (uint64_t{1} << count) - 1; }
  void Spill();

  std::vector<uint8_t> Out;
  uint64_t Pending = 0;   // the last PendingBits bits are not yet in Out
  unsigned PendingBits = 0;
};

// Appends from's bits directly behind to's last bit.
void AppendBits(BitString& to, const BitString& from);
