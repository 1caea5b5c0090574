// Making path components legal names for the destination's file system: long names or 8.3 short names.
#include "paths/sanitise.h"

#include <cstring>

#include "platform/platform.h"

namespace {

constexpr uint32_t LongNameLimit = 255;
constexpr uint32_t ShortBaseLimit = 8;
constexpr uint32_t ShortExtensionLimit = 3;
constexpr char LongNameForbidden[] = "\"*/:<>?\\|";
constexpr char ShortNameForbidden[] = "\"*+,./:;<=>?[\\]|";

bool IsForbidden(uint8_t byte, NameMode mode) {
  if (mode == NameMode::LongNames) return std::strchr(LongNameForbidden, byte) != nullptr;
  // Bytes from 0x80 up stay in short names (they are the code page's letters), all but 0xFF.
  return byte <= 0x20 || byte == 0xFF || std::strchr(ShortNameForbidden, byte) != nullptr;
}

}  // namespace

NameMode NameModeFor(uint32_t maxComponentLength) {
  return maxComponentLength == LongNameLimit ? NameMode::LongNames : NameMode::ShortNames;
}

char* CleanName(char* text, uint32_t limit, NameMode mode) {
  uint32_t i = 0;
  while (i < limit && text[i] != 0) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (IsLeadByte(byte)) {
      // Half a pair is no character: a lead byte whose trail byte is cut off or missing goes too.
      if (i + 1 >= limit || text[i + 1] == 0) break;
      i += 2;
      continue;
    }
    if (IsForbidden(byte, mode)) text[i] = '_';
    ++i;
  }
  text[i] = 0;
  return text + i;
}

char* SanitiseComponent(char* component, NameMode mode) {
  if (mode == NameMode::LongNames) return CleanName(component, LongNameLimit, mode);
  // Only the last dot separates the extension; earlier dots are forbidden bytes of the base.
  char* dot = std::strrchr(component, '.');
  if (dot == nullptr) return CleanName(component, ShortBaseLimit, mode);
  *dot = 0;
  char* baseEnd = CleanName(component, ShortBaseLimit, mode);
  *baseEnd = '.';
  char* extension = dot + 1;
  const size_t length = static_cast<size_t>(CleanName(extension, ShortExtensionLimit, mode) - extension);
  std::memmove(baseEnd + 1, extension, length);
  baseEnd[1 + length] = 0;
  return baseEnd + 1 + length;
}

void SanitisePath(char* path, NameMode mode) {
  char* read = path;
  if (*read == '/') ++read;
  // No component grows, so each cleaned one moves down behind the previous one.
  char* write = read;
  for (;;) {
    char* slash = std::strchr(read, '/');
    if (slash != nullptr) *slash = 0;
    const size_t length = static_cast<size_t>(SanitiseComponent(read, mode) - read);
    std::memmove(write, read, length);
    write += length;
    if (slash == nullptr) break;
    *write++ = '/';
    read = slash + 1;
  }
  *write = 0;
}
