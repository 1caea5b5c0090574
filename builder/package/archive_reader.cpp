// Walks the level-2 headers of an archive held in memory, checking each one: for appending existing archives.
#include "package/archive_reader.h"

#include <stdexcept>

#include "archive/entry_header.h"
#include "package/printable.h"

namespace {

constexpr uint16_t MaxInstallerHeaderSize = 0x7FFF;  // the stub takes the size field as a signed 16-bit number

// Reads the header at position into entry as the installer does; throws for a broken extended-header chain or a
// header without its CRC.
void ParseAsTheInstallerDoes(const Bytes& header, size_t position, ParsedEntry& entry) {
  switch (ParseEntryHeader(header.data(), static_cast<uint32_t>(header.size()), &entry.Header)) {
    case HeaderFault::ExtensionTooSmall:
      FailAtHeader(position, "extended header smaller than 3 bytes");
    case HeaderFault::ExtensionPastEnd:
      FailAtHeader(position, "extended header runs past the header's end");
    case HeaderFault::HeaderCrcTooShort:
      FailAtHeader(position, "header-CRC extended header too short");
    case HeaderFault::NoHeaderCrc:
      FailAtHeader(position, "no header-CRC extended header");
    case HeaderFault::WindowsExtensionTooShort:
      entry.WindowsExtensionTooShort = true;
      break;
    case HeaderFault::None:
      break;
  }
}

std::string TextAt(const Bytes& header, uint16_t at, uint16_t length) {
  return std::string(reinterpret_cast<const char*>(header.data()) + at, length);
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

bool InstallerReadsMethod(const std::string& methodId) { return methodId.size() == 5 && MethodIsKnown(methodId.data()); }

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
  ParseAsTheInstallerDoes(header, position, entry);
  const EntryHeader& record = entry.Header;
  entry.DirName = TextAt(header, record.DirNameAt, record.DirNameLength);
  entry.FileName = TextAt(header, record.FileNameAt, record.FileNameLength);

  WriteU16(&header[record.HeaderCrcAt], 0);
  if (Crc16(header) != record.StoredHeaderCrc) FailAtHeader(position, "header CRC mismatch");
  // The name is known only now, and a header that passed its CRC is worth naming.
  if (!InstallerReadsMethod(entry.MethodId()))
    FailAtEntry(position, entry.DirName + entry.FileName, MethodRefusal(entry.MethodId()));

  if (record.CompressedSize > archive.size() - position - headerSize)
    FailAtEntry(position, entry.DirName + entry.FileName, "data runs past the end of the archive");
  return entry;
}

std::vector<ParsedEntry> ReadArchiveHeaders(const Bytes& archive, size_t start) {
  std::vector<ParsedEntry> entries;
  size_t position = start;
  while (position + 2 <= archive.size() && ReadU16(&archive[position]) != 0) {
    entries.push_back(ReadLevel2Header(archive, position));
    position += entries.back().HeaderSize + entries.back().Header.CompressedSize;
  }
  return entries;
}

uint16_t CheckWordOf(const std::vector<ParsedEntry>& entries) {
  uint16_t word = 0;
  for (const ParsedEntry& entry : entries) word ^= entry.Header.DataCrc;
  return word;
}
