// Writes the compressed stream most significant bit first, and joins separately written pieces bit-exactly.
#include "encoder/bit_writer.h"

void BitWriter::Spill() {
  while (PendingBits >= 8) {
    PendingBits -= 8;
    Out.push_back(static_cast<uint8_t>(Pending >> PendingBits));
  }
}

BitString BitWriter::Finish() {
  Spill();
  BitString result;
  result.Bits = Out.size() * 8 + PendingBits;
  if (PendingBits > 0) Out.push_back(static_cast<uint8_t>(Pending << (8 - PendingBits)));
  result.Data = std::move(Out);
  Out.clear();
  Pending = 0;
  PendingBits = 0;
  return result;
}

void AppendBits(BitString& to, const BitString& from) {
  const unsigned shift = static_cast<unsigned>(to.Bits % 8);
  if (shift == 0) {
    to.Data.resize(to.Bits / 8);
    to.Data.insert(to.Data.end(), from.Data.begin(), from.Data.end());
  } else {
    // The open last byte of to takes the top bits of from's first byte, and so on.
    to.Data.reserve(to.Data.size() + from.Data.size());
    for (uint8_t byte : from.Data) {
      to.Data.back() = static_cast<uint8_t>(to.Data.back() | (byte >> shift));
      to.Data.push_back(static_cast<uint8_t>(byte << (8 - shift)));
    }
  }
  to.Bits += from.Bits;
  to.Data.resize((to.Bits + 7) / 8);
}
