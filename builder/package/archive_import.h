// Brings an existing LZH archive into the form the installer reads: level-2 headers, the data untouched.
#pragma once
#include <vector>

#include "package/archive_reader.h"

struct ImportedArchive {
  Bytes Entries;                     // every entry, header and data, as the installer carries it; no end marker
  std::vector<ParsedEntry> Headers;  // the level-2 headers in Entries
};

// Reads an archive whose headers are of level 0, 1 or 2, mixed too, up to its end marker. Level-2 entries are kept
// byte for byte. Level-0 and level-1 headers are rewritten as level 2 with the same method, data, name, attributes
// and time: their MS-DOS date and time is read as UTC, unless a level-1 Unix time extension (0x54) gives the time.
// Throws std::runtime_error naming the entry (or, before its name is known, its offset) for a damaged header, a
// method the installer cannot extract, or a name or time a level-2 header cannot carry.
ImportedArchive ImportArchive(const Bytes& archive);
