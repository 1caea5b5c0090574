// File attributes at a path.
#include <windows.h>

#include "platform/platform.h"

uint32_t GetFileAttributesAt(const char* path) { return GetFileAttributesA(path); }

bool SetFileAttributesAt(const char* path, uint32_t attributes) { return SetFileAttributesA(path, attributes) != FALSE; }
