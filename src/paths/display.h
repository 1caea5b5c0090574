// Shortening an output path for the install dialog's file label.
#pragma once
#include <cstdint>

// Writes path into out whole when it is shorter than maximum bytes; otherwise its front, ".../" and the
// file title, maximum - 1 bytes in all, or ".../" and the title alone when the title leaves no room.
// out must hold maximum bytes and at least 260 (".../", a title of 255 bytes and the terminator).
void ShortenForDisplay(char* out, const char* path, uint32_t maximum);
