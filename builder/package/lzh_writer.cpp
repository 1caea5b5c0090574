// Encodes the level-2 headers of LZH entries.
#include "package/lzh_writer.h"

#include <stdexcept>
#include <utility>

#include "format/crc16.h"
#include "format/format.h"

namespace {

constexpr size_t MaxHeaderSize = 0xFFFF;
constexpr size_t CrcDataSize = 2;
// The header CRC comes first in the chain: its data follows the first size field and the type byte.
constexpr size_t HeaderCrcAt = FirstExtendedSizeOffset + ExtendedOverhead;

// The extended headers in chain order; their size fields are written by the chain builder.
std::vector<RawExtendedHeader> CollectExtensions(const LzhEntry& entry) {
  std::vector<RawExtendedHeader> chain;
  // The CRC goes first so that readers find it before any name they might act on.
  chain.push_back({ExtHeaderCrc, Bytes(CrcDataSize, 0)});
  if (entry.FileName) chain.push_back({ExtFileName, Bytes(entry.FileName->begin(), entry.FileName->end())});
  if (entry.DirName) chain.push_back({ExtDirName, Bytes(entry.DirName->begin(), entry.DirName->end())});
  chain.insert(chain.end(), entry.ExtraHeaders.begin(), entry.ExtraHeaders.end());
  return chain;
}

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t length) {
  uint16_t crc = 0;
  // UpdateCrcWide counts in 32 bits; feed longer inputs in slices.
  while (length > 0) {
    const uint32_t slice = length > 0x40000000 ? 0x40000000u : static_cast<uint32_t>(length);
    crc = UpdateCrcWide(crc, data, slice);
    data += slice;
    length -= slice;
  }
  return crc;
}

Bytes EncodeHeader(const LzhEntry& entry, const DataFacts& facts) {
  if (entry.MethodId.size() != 5) throw std::invalid_argument("method id must be 5 bytes: " + entry.MethodId);
  const std::vector<RawExtendedHeader> chain = CollectExtensions(entry);

  Bytes header(FixedHeaderSize, 0);
  for (size_t i = 0; i < 5; ++i) header[MethodIdOffset + i] = static_cast<uint8_t>(entry.MethodId[i]);
  WriteU32(&header[CompressedSizeOffset], facts.CompressedSize);
  WriteU32(&header[UncompressedSizeOffset], facts.UncompressedSize);
  WriteU32(&header[TimeStampOffset], entry.TimeStamp);
  header[AttributesOffset] = entry.Attributes;
  header[HeaderLevelOffset] = 2;
  WriteU16(&header[DataCrcOffset], facts.Crc);
  header[OsIdOffset] = entry.OsId;

  // Each extended header's size sits in front of it and counts its type byte, its data and the next size field.
  size_t sizeField = FirstExtendedSizeOffset;
  for (const RawExtendedHeader& extension : chain) {
    const size_t size = ExtendedOverhead + extension.Data.size();
    if (size > MaxHeaderSize) throw std::invalid_argument("extended header over 65,535 bytes");
    WriteU16(&header[sizeField], static_cast<uint16_t>(size));
    header.push_back(extension.Type);
    header.insert(header.end(), extension.Data.begin(), extension.Data.end());
    sizeField = header.size();
    header.resize(header.size() + 2, 0);  // the next size field; 0 until another header follows
  }
  if (header.size() > MaxHeaderSize) throw std::invalid_argument("header over 65,535 bytes");
  WriteU16(&header[HeaderSizeOffset], static_cast<uint16_t>(header.size()));
  // Its own two bytes are still zero here.
  WriteU16(&header[HeaderCrcAt], Crc16(header));
  return header;
}

LzhEntry MakeFileEntry(const std::string& dirName, const std::string& fileName, Bytes data, uint32_t timeStamp,
                       uint8_t attributes) {
  LzhEntry entry;
  if (!dirName.empty()) entry.DirName = dirName;
  entry.FileName = fileName;
  entry.Data = std::move(data);  // a file of gigabytes is not copied
  entry.TimeStamp = timeStamp;
  entry.Attributes = attributes;
  return entry;
}

LzhEntry MakeDirectoryEntry(const std::string& dirName, uint32_t timeStamp, uint8_t attributes) {
  LzhEntry entry = MakeFileEntry(dirName, "", {}, timeStamp, attributes);
  entry.MethodId = "-lhd-";
  entry.FileName.reset();  // a directory entry is named by its directory part alone
  return entry;
}
