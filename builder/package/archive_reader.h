// Walks the level-2 headers of an archive held in memory, checking each one: for appending existing archives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/format.h"
#include "package/lzh_writer.h"

struct ParsedEntry {
  size_t Offset = 0;          // of the header's first byte
  uint16_t HeaderSize = 0;
  EntryHeader Header{};       // as the installer reads it
  std::string DirName;        // as stored, separators included
  std::string FileName;
  bool WindowsExtensionTooShort = false;  // a 0x40 or 0x41 header the installer would refuse
  std::string MethodId() const { return std::string(Header.MethodId, sizeof Header.MethodId); }
};

// Reads the level-2 header whose non-zero size field is at position. Throws std::runtime_error naming the entry's
// offset (and its name once the header CRC has vouched for it) when the header is cut short, has a broken
// extended-header chain, no header CRC or a wrong one, a method the installer cannot extract, or data that runs
// past the end.
ParsedEntry ReadLevel2Header(const Bytes& archive, size_t position);

// Reads every header from start to the end marker (a zero header size, or the end of the data where a size field
// would begin), as ReadLevel2Header does.
std::vector<ParsedEntry> ReadArchiveHeaders(const Bytes& archive, size_t start = 0);

// "-lh0-", "-lh4-" to "-lh7-" and "-lhd-".
bool InstallerReadsMethod(const std::string& methodId);
// Why an entry with this method is refused, for messages.
std::string MethodRefusal(const std::string& methodId);
// Throw std::runtime_error: "entry header at offset N: problem", or, once the name is known,
// "entry "NAME" at offset N: problem" (0xFF separators shown as '/', unprintable bytes as \xNN).
[[noreturn]] void FailAtHeader(size_t offset, const std::string& problem);
[[noreturn]] void FailAtEntry(size_t offset, const std::string& name, const std::string& problem);

uint16_t CheckWordOf(const std::vector<ParsedEntry>& entries);
