// The file title of a path as the common dialogs present it.
#include <windows.h>
#include <commdlg.h>

#include "platform/platform.h"
#include "platform/win32/dll_search.h"

bool GetFileTitleOf(const char* path, char* buffer, uint32_t capacity) {
  const WORD size = capacity > 0xFFFF ? 0xFFFF : static_cast<WORD>(capacity);
  // 0 is success; a negative result means an invalid name, a positive one the size the title needs.
  const auto getFileTitle = SystemFunction<decltype(&GetFileTitleA)>("comdlg32.dll", "GetFileTitleA");
  return getFileTitle != nullptr && getFileTitle(path, buffer, size) == 0 && buffer[0] != 0;
}
