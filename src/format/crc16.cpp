// CRC-16/ARC through a 256-entry table, and eight bytes at a time for bulk data.
#include "format/crc16.h"

namespace {

constexpr uint32_t SliceCount = 8;

// Slice k maps a byte to its crc contribution when k more zero bytes follow it, so eight bytes fold in one step.
// The 4 KB are made on first use rather than at compile time, where they would sit in the stub's file.
uint16_t Slices[SliceCount][256];

void BuildSlices() {
  BuildCrcTable(Slices[0]);
  for (uint32_t k = 1; k < SliceCount; ++k)
    for (uint32_t i = 0; i < 256; ++i) {
      const uint16_t previous = Slices[k - 1][i];
      Slices[k][i] = static_cast<uint16_t>(Slices[0][previous & 0xFF] ^ (previous >> 8));
    }
}

}  // namespace

void BuildCrcTable(uint16_t table[256]) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t value = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) ? static_cast<uint16_t>((value >> 1) ^ CrcPolynomial) : static_cast<uint16_t>(value >> 1);
    table[i] = value;
  }
}

uint16_t UpdateCrc(const uint16_t table[256], uint16_t crc, const uint8_t* data, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) crc = static_cast<uint16_t>(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

uint16_t UpdateCrcWide(uint16_t crc, const uint8_t* data, uint32_t length) {
  // Entry 1 of the byte table is 0xC0C1, never 0: a zero there means the slices are not made yet.
  if (Slices[0][1] == 0) BuildSlices();
  const auto& s = Slices;
  uint32_t i = 0;
  for (; i + SliceCount <= length; i += SliceCount) {
    const uint8_t* p = data + i;
    crc = static_cast<uint16_t>(s[7][(crc ^ p[0]) & 0xFF] ^ s[6][((crc >> 8) ^ p[1]) & 0xFF] ^ s[5][p[2]] ^
                                s[4][p[3]] ^ s[3][p[4]] ^ s[2][p[5]] ^ s[1][p[6]] ^ s[0][p[7]]);
  }
  return UpdateCrc(s[0], crc, data + i, length - i);
}
