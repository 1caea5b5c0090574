// Reading and checking one level-2 entry header into its record, and building the entry's name from it.
#pragma once
#include <cstdint>

#include "format/format.h"

enum class HeaderResult { Entry, End, Failed };

// What ParseEntryHeader finds wrong first. A broken chain ends the walk at once; with None and
// WindowsExtensionTooShort the record is whole.
enum class HeaderFault : uint8_t {
  None,
  ExtensionTooSmall,         // an extended header's size below 3
  ExtensionPastEnd,          // an extended header that runs past the header's end
  HeaderCrcTooShort,         // a 0x00 header with less than its two bytes
  NoHeaderCrc,
  WindowsExtensionTooShort,  // a 0x40 or 0x41 header too short for its value, where the OS id counts them
};

// Reads the fields that headers of every level keep at the same offsets, the method id to the attributes, from a
// header of at least 21 bytes. (Below level 2 the time stamp is an MS-DOS date and time.)
void ReadCommonFields(const uint8_t* header, EntryHeader* entry);
// Reads a header of at least the fixed part's size into entry: the fixed part, then the extended headers in chain
// order, a later one of a type taking the place of an earlier one. Nothing outside the header's size bytes is read.
// The header CRC and the method are not checked here.
HeaderFault ParseEntryHeader(const uint8_t* header, uint32_t headerSize, EntryHeader* entry);
// Whether methodId (5 bytes) is "-lh0-", "-lh4-" to "-lh7-" or "-lhd-": the methods the installer extracts.
bool MethodIsKnown(const char* methodId);

// Reads the next header into HeaderBuffer and Entry, and builds EntryName; End at the end marker, Failed after a
// report (ErrorFlag set).
HeaderResult ReadEntryHeader();
