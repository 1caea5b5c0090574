// Walks the level-2 headers of an archive held in memory, checking each one: for appending existing archives.
#include "package/archive_reader.h"

#include <cstring>
#include <stdexcept>

#include "format/format.h"
#include "package/printable.h"

namespace {

constexpr uint16_t MaxInstallerHeaderSize = 0x7FFF;  // the stub takes the size field as a signed 16-bit number

// Interprets the extended-header chain of one header; returns where the header CRC's two bytes sit (0 = none).
size_t ReadExtensions(const uint8_t* header, size_t headerSize, size_t offset, ParsedEntry& entry) {
  size_t crcPlace = 0;
  size_t sizeField = FirstExtendedSizeOffset;
  for (;;) {
    const uint16_t size = ReadU16(header + sizeField);
    if (size == 0) return crcPlace;
    if (size < ExtendedOverhead) FailAtHeader(offset, "extended header smaller than 3 bytes");
    if (sizeField + 2 + size > headerSize) FailAtHeader(offset, "extended header runs past the header's end");
    const uint8_t type = header[sizeField + 2];
    const uint8_t* data = header + sizeField + 3;
    const size_t dataSize = size - ExtendedOverhead;
    entry.Extensions.push_back({type, Bytes(data, data + dataSize)});
    if (type == ExtHeaderCrc) {
      if (dataSize < 2) FailAtHeader(offset, "header-CRC extended header too short");
      crcPlace = sizeField + 3;
      entry.StoredHeaderCrc = ReadU16(data);
    } else if (type == ExtFileName) {
      entry.FileName.assign(reinterpret_cast<const char*>(data), dataSize);
    } else if (type == ExtDirName) {
      entry.DirName.assign(reinterpret_cast<const char*>(data), dataSize);
    }
    sizeField += 2 + dataSize + 1;
  }
}

std::string ShownEntryName(const std::string& name) {
  std::string slashed = name;
  for (char& c : slashed)
    if (static_cast<uint8_t>(c) == DirSeparatorByte) c = '/';
  return "\"" + Printable(slashed) + "\"";
}

}  // namespace

void FailAtHeader(size_t offset, const std::string& problem) {
  throw std::runtime_error("entry header at offset " + std::to_string(offset) + ": " + problem);
}

void FailAtEntry(size_t offset, const std::string& name, const std::string& problem) {
  throw std::runtime_error("entry " + ShownEntryName(name) + " at offset " + std::to_string(offset) + ": " + problem);
}

bool InstallerReadsMethod(const std::string& methodId) {
  return methodId.size() == 5 && methodId.compare(0, 3, "-lh") == 0 && methodId[4] == '-' && methodId[3] != 0 &&
         std::strchr(MethodChars, methodId[3]) != nullptr;
}

std::string MethodRefusal(const std::string& methodId) {
  return "method " + Printable(methodId) + " is not one the installer can extract (-lh0-, -lh4- to -lh7-, -lhd-)";
}

ParsedEntry ReadLevel2Header(const Bytes& archive, size_t position) {
  const uint16_t headerSize = ReadU16(&archive[position]);
  if (headerSize < FixedHeaderSize) FailAtHeader(position, "header size below the fixed part");
  if (headerSize > MaxInstallerHeaderSize)
    FailAtHeader(position, "header of " + std::to_string(headerSize) + " bytes; the installer reads at most " +
                               std::to_string(MaxInstallerHeaderSize));
  if (headerSize > archive.size() - position) FailAtHeader(position, "header cut short by the end of the archive");
  Bytes header(archive.begin() + static_cast<std::ptrdiff_t>(position),
               archive.begin() + static_cast<std::ptrdiff_t>(position + headerSize));

  ParsedEntry entry;
  entry.Offset = position;
  entry.HeaderSize = headerSize;
  entry.MethodId.assign(reinterpret_cast<const char*>(&header[MethodIdOffset]), 5);
  entry.CompressedSize = ReadU32(&header[CompressedSizeOffset]);
  entry.UncompressedSize = ReadU32(&header[UncompressedSizeOffset]);
  entry.TimeStamp = ReadU32(&header[TimeStampOffset]);
  entry.Attributes = header[AttributesOffset];
  entry.OsId = header[OsIdOffset];
  entry.DataCrc = ReadU16(&header[DataCrcOffset]);

  const size_t crcPlace = ReadExtensions(header.data(), headerSize, position, entry);
  if (crcPlace == 0) FailAtHeader(position, "no header-CRC extended header");
  WriteU16(&header[crcPlace], 0);
  if (Crc16(header) != entry.StoredHeaderCrc) FailAtHeader(position, "header CRC mismatch");
  // The name is known only now, and a header that passed its CRC is worth naming.
  if (!InstallerReadsMethod(entry.MethodId))
    FailAtEntry(position, entry.DirName + entry.FileName, MethodRefusal(entry.MethodId));

  if (entry.CompressedSize > archive.size() - position - headerSize)
    FailAtEntry(position, entry.DirName + entry.FileName, "data runs past the end of the archive");
  return entry;
}

std::vector<ParsedEntry> ReadArchiveHeaders(const Bytes& archive, size_t start) {
  std::vector<ParsedEntry> entries;
  size_t position = start;
  while (position + 2 <= archive.size() && ReadU16(&archive[position]) != 0) {
    entries.push_back(ReadLevel2Header(archive, position));
    position += entries.back().HeaderSize + entries.back().CompressedSize;
  }
  return entries;
}

uint16_t CheckWordOf(const std::vector<ParsedEntry>& entries) {
  uint16_t word = 0;
  for (const ParsedEntry& entry : entries) word ^= entry.DataCrc;
  return word;
}
