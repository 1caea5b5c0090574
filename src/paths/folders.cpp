// Creating the folders along an output path.
#include "paths/folders.h"

#include <cstdint>

#include "platform/platform.h"

void CreateFolders(const char* path) {
  constexpr uint32_t WorkCapacity = 516;
  char work[WorkCapacity];
  // A longer path stops at the buffer's end: its deeper folders are missing, and creating its file fails.
  for (uint32_t i = 0; i < WorkCapacity && path[i] != 0; ++i) {
    if (path[i] == '/') {
      work[i] = 0;
      // Failures (the drive alone, a folder that exists) are expected and show later, if at all.
      CreateFolder(work);
    }
    work[i] = path[i];
  }
}
