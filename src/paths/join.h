// Joining an entry's name to the destination directory, after expanding a directory macro in the name.
#pragma once
#include <cstdint>

// True when the path starts with a drive letter and a colon (its second byte is ':').
bool HasDrive(const char* path);
// Expands a macro at the start of name in place (nameCapacity: the size of name's buffer) and writes the
// output path into out: a drive-qualified name alone, a rooted name on the destination's drive, or the
// destination, a separator and the name. Nothing is written at or past out[outCapacity].
void JoinDestination(char* out, uint32_t outCapacity, const char* destinationDir, char* name,
                     uint32_t nameCapacity);
