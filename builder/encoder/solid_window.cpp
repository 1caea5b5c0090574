// The stub's 65,536-byte window as a run of entries leaves it, for entries whose matches reach into earlier ones.
#include "encoder/solid_window.h"

#include <algorithm>
#include <cstring>

void SolidWindow::Write(const uint8_t* data, size_t size) {
  // Only the last window-full can survive; the fill moves on by the whole size.
  if (size > Size) {
    Fill = (Fill + size - Size) % Size;
    data += size - Size;
    size = Size;
  }
  while (size > 0) {
    const size_t piece = std::min(size, Size - Fill);
    std::memcpy(Window.data() + Fill, data, piece);
    Fill = (Fill + piece) % Size;
    data += piece;
    size -= piece;
  }
}
