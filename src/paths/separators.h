// DBCS-aware scans over paths: finding separators, unifying them, the base name, a trailing separator.
#pragma once
#include <cstdint>

// The character after the one at p: a DBCS pair is one character, and so is a lone lead byte before the end.
const char* NextCharacter(const char* p);
inline char* NextCharacter(char* p) { return const_cast<char*>(NextCharacter(static_cast<const char*>(p))); }
// The first byte of text equal to one of set's bytes, stepping over DBCS pairs; null when none.
char* FindAnyOf(char* text, const char* set);
// Replaces every '/', '\' and 0xFF that is a character of its own by separator.
void NormaliseSeparators(char* path, char separator);
// Appends '/' unless the last character is '\' or '/'; never writes at or past path[capacity].
void AppendSeparator(char* path, uint32_t capacity);
// The part behind the last ':', '\', '/' or 0xFF.
char* BaseName(char* path);
// Removes one '/' or '\' that ends path (a separator followed by a byte below 32 ends it); a DBCS trail byte
// is no separator.
void TrimTrailingSeparator(char* path);
