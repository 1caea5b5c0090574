// Making path components legal names for the destination's file system: long names or 8.3 short names.
#pragma once
#include <cstdint>

enum class NameMode { LongNames, ShortNames };

// LongNames exactly when the volume allows components of 255 bytes; any other length (0: unknown) gives 8.3.
NameMode NameModeFor(uint32_t maxComponentLength);
// Replaces the bytes forbidden in mode by '_' and ends text after at most limit bytes, never inside a DBCS
// pair; returns the new terminator.
char* CleanName(char* text, uint32_t limit, NameMode mode);
// Makes one component a legal name in place; returns its new terminator.
char* SanitiseComponent(char* component, NameMode mode);
// Sanitises every component of a '/'-separated path in place; the caller leaves a drive prefix ("C:") out.
void SanitisePath(char* path, NameMode mode);
