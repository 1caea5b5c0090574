// Directory macros at the start of a path: %WORK%, %WinDir%, %WinRoot%, %SystemDir%, %Search%, and two shell folders.
#pragma once
#include <cstdint>

// The work directory for %WORK%: its length when it fits capacity (copied to out), else the size needed.
uint32_t WorkDirectory(uint32_t capacity, char* out);
// Replaces a macro at the very start of path by its expansion and turns separators into '\', in place.
// capacity is the size of path's buffer; an expansion with its remainder is cut to fit it (and 260 bytes).
// baseName is read only by %Search%; it may point into path.
void ExpandDirectoryMacro(char* path, uint32_t capacity, const char* baseName);
