// The file title of a path as the common dialogs present it.
#include <windows.h>
#include <commdlg.h>

#include "platform/platform.h"

bool GetFileTitleOf(const char* path, char* buffer, uint32_t capacity) {
  const WORD size = capacity > 0xFFFF ? 0xFFFF : static_cast<WORD>(capacity);
  // 0 is success; a negative result means an invalid name, a positive one the size the title needs.
  return GetFileTitleA(path, buffer, size) == 0 && buffer[0] != 0;
}
