// Text from an installer or an archive as it may reach a terminal: control bytes shown as \xNN.
#include "package/printable.h"

#include <cstdint>

std::string Printable(std::string_view text) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += Digits[byte >> 4];
      shown += Digits[byte & 0x0F];
    }
  }
  return shown;
}
