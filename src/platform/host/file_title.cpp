// The host's file title: the part of a path after its last separator.
#include <cstring>

#include "platform/platform.h"

bool GetFileTitleOf(const char* path, char* buffer, uint32_t capacity) {
  const char* title = path;
  const char* p = path;
  while (*p != 0) {
    if (*p == '/' || *p == '\\') {
      title = ++p;
      continue;
    }
    // A trail byte may equal '\' in a DBCS code page; it belongs to its lead byte.
    p += (IsLeadByte(static_cast<uint8_t>(*p)) && p[1] != 0) ? 2 : 1;
  }
  const size_t length = static_cast<size_t>(p - title);
  if (length == 0 || length + 1 > capacity) return false;
  std::memcpy(buffer, title, length + 1);
  return true;
}
