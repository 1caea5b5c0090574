// The stub's 65,536-byte window as a run of entries leaves it, for entries whose matches reach into earlier ones.
#pragma once
#include <cstddef>
#include <cstdint>

#include "encoder/bytes.h"

// The stub never clears its window: every entry it decodes or copies writes its bytes from the window's start on,
// wrapping at its end, and a match that reaches back before an entry's first byte reads what earlier entries left.
// Directory entries write nothing.
class SolidWindow {
 public:
  static constexpr size_t Size = 65536;

  // The next entry's bytes go from the window's start again.
  void StartEntry() { Fill = 0; }
  // Writes the current entry's next bytes.
  void Write(const uint8_t* data, size_t size);
  // The window as the next entry finds it: its byte at distance d before its first byte is Contents()[Size - d].
  const Bytes& Contents() const { return Window; }

 private:
  Bytes Window = Bytes(Size, 0);  // zero at start-up
  size_t Fill = 0;
};
