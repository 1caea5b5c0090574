// Reading and checking one level-2 entry header, and building the entry's name from it.
#pragma once
#include <cstdint>

enum class HeaderResult { Entry, End, Failed };

// Reads the next header into HeaderBuffer and sets the per-entry state; End at the end marker,
// Failed after a report (ErrorFlag set).
HeaderResult ReadEntryHeader();
// Checks a whole header of at least the fixed part's size as the walk does, and sets the per-entry state from
// it: the method id, the extended headers, the header CRC (whose field it zeroes) and the name. False where
// the walk reports "Bad header"; nothing is reported here. Needs CrcTable.
bool TakeEntryHeader(uint8_t* header, uint32_t headerSize);
