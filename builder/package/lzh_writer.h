// Encodes the level-2 headers of LZH entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoder/bytes.h"

// The three FILETIME values of the 0x41 extended header, in header order.
struct WindowsFileTimes {
  uint64_t Creation = 0;
  uint64_t LastWrite = 0;
  uint64_t LastAccess = 0;
};

struct RawExtendedHeader {
  uint8_t Type = 0;
  Bytes Data;
};

// One entry as its header will be encoded; the defaults make a stored file entry.
struct LzhEntry {
  std::string MethodId = "-lh0-";           // exactly 5 bytes, written as they are
  std::optional<std::string> DirName;       // 0x02 header: components joined by 0xFF, ending with 0xFF
  std::optional<std::string> FileName;      // 0x01 header
  Bytes Data;                               // the bytes of an entry made in memory
  uint32_t TimeStamp = 0;                   // UnixSeconds
  uint8_t Attributes = 0x20;
  uint8_t OsId = 'W';
  std::optional<uint16_t> AttributesExtension;   // 0x40 header
  std::optional<WindowsFileTimes> WindowsTimes;  // 0x41 header
  std::vector<RawExtendedHeader> ExtraHeaders;   // appended to the chain after the standard ones
};

// Unix seconds from 1601 on (and a sub-second part in 100 ns units) to a FILETIME.
uint64_t UnixToFileTime(int64_t unixSeconds, uint32_t hundredNanoseconds = 0);

uint16_t Crc16(const uint8_t* data, size_t length);
inline uint16_t Crc16(const Bytes& data) { return Crc16(data.data(), data.size()); }

// What a header says of its entry's data.
struct DataFacts {
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t Crc = 0;
};

// The entry's header with the facts of its data, which the header does not hold. Its length does not depend on the
// facts. Throws std::invalid_argument when a field cannot be encoded (method id not 5 bytes, header over 65,535
// bytes, an extended header over 65,535 bytes).
Bytes EncodeHeader(const LzhEntry& entry, const DataFacts& facts);

// A sound entry of each kind, with 0x40 and 0x41 headers matching the header's time stamp and attributes.
LzhEntry MakeFileEntry(const std::string& dirName, const std::string& fileName, Bytes data,
                       uint32_t timeStamp = 0, uint8_t attributes = 0x20);
LzhEntry MakeDirectoryEntry(const std::string& dirName, uint32_t timeStamp = 0, uint8_t attributes = 0x10);
