// Encodes the level-2 headers of LZH entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoder/bytes.h"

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
  std::vector<RawExtendedHeader> ExtraHeaders;   // appended to the chain after the names
};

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

// A sound entry of each kind, lean: the installer takes an entry's attributes from the header's byte and its three
// times, to the second, from the header's time stamp, so 0x40 and 0x41 extended headers would only repeat them, 32
// bytes an entry. (POSIX keeps no creation time, and the access time changes whenever a file is read: the
// modification time stands for all.)
LzhEntry MakeFileEntry(const std::string& dirName, const std::string& fileName, Bytes data,
                       uint32_t timeStamp = 0, uint8_t attributes = 0x20);
LzhEntry MakeDirectoryEntry(const std::string& dirName, uint32_t timeStamp = 0, uint8_t attributes = 0x10);
