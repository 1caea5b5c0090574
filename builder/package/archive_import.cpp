// Brings an existing LZH archive into the form the installer reads: level-2 headers, the data untouched.
#include "package/archive_import.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "archive/entry_header.h"
#include "format/format.h"
#include "package/folder_scan.h"
#include "package/printable.h"
#include "package/windows_names.h"
#include "platform/host/host_calendar.h"
#include "state/work_area.h"

namespace {

// Level-0 and level-1 headers: one size byte counting from the method id, a checksum byte, and from offset 2 the
// same fields as level 2 up to the level byte; then the name's length, the name and the data CRC. Level 1 adds
// the OS id and, as the base header's last two bytes, the first extended header's size; its extended headers
// follow the base header and are counted in the compressed size.
constexpr size_t OldChecksumOffset = 1;
constexpr size_t OldNameLengthOffset = 21;
constexpr size_t OldNameOffset = 22;
constexpr size_t OldSizeBias = 2;         // the size byte leaves out itself and the checksum byte
constexpr size_t Level1NameTrailer = 5;   // data CRC, OS id, first extended-header size
constexpr size_t Level0NameTrailer = 2;   // data CRC
constexpr uint8_t ExtUnixTime = 0x54;
constexpr size_t UnixTimeSize = 4;
// Level 0 has no OS id; it is the MS-DOS archivers' format.
constexpr uint8_t Level0OsId = 'M';

bool IsSeparator(char c) { return c == '\\' || c == '/' || static_cast<uint8_t>(c) == DirSeparatorByte; }

// An MS-DOS date and time taken as UTC; nothing when a field is out of its range or the time lies beyond 2106.
std::optional<uint32_t> DosTimeToUnixSeconds(uint32_t dos) {
  CalendarRecord date{};
  date.wYear = static_cast<uint16_t>(1980 + (dos >> 25));
  date.wMonth = static_cast<uint16_t>((dos >> 21) & 0x0F);
  date.wDay = static_cast<uint16_t>((dos >> 16) & 0x1F);
  date.wHour = static_cast<uint16_t>((dos >> 11) & 0x1F);
  date.wMinute = static_cast<uint16_t>((dos >> 5) & 0x3F);
  date.wSecond = static_cast<uint16_t>((dos & 0x1F) * 2);
  const std::optional<int64_t> unixSeconds = os::UnixSecondsOfCalendar(date);
  if (!unixSeconds || *unixSeconds > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(*unixSeconds);
}

// What a level-1 extended-header chain says; the chain starts at the base header's last two bytes.
struct Level1Extensions {
  std::optional<std::string> FileName;
  std::optional<std::string> DirName;
  std::optional<uint32_t> UnixTime;
  size_t CrcPlace = 0;  // from the header's start; 0 = none
  uint16_t StoredCrc = 0;
  size_t End = 0;       // where the data begins, from the header's start
  std::vector<RawExtendedHeader> Kept;  // everything else, carried over in chain order
};

Level1Extensions ReadLevel1Extensions(const Bytes& archive, size_t start, size_t baseSize, uint32_t compressed) {
  Level1Extensions found;
  size_t sizeField = baseSize - 2;
  for (;;) {
    const uint16_t size = ReadU16(&archive[start + sizeField]);
    if (size == 0) break;
    if (size < ExtendedOverhead) FailAtHeader(start, "extended header smaller than 3 bytes");
    if (sizeField + 2 + size - baseSize > compressed)
      FailAtHeader(start, "extended headers larger than the compressed size that counts them");
    if (start + sizeField + 2 + size > archive.size())
      FailAtHeader(start, "extended header cut short by the end of the archive");
    const uint8_t type = archive[start + sizeField + 2];
    const size_t dataAt = sizeField + 3;
    const size_t dataSize = size - ExtendedOverhead;
    const auto* data = reinterpret_cast<const char*>(&archive[start + dataAt]);
    if (type == ExtHeaderCrc) {
      if (dataSize < 2) FailAtHeader(start, "header-CRC extended header too short");
      found.CrcPlace = dataAt;
      found.StoredCrc = ReadU16(&archive[start + dataAt]);
    } else if (type == ExtFileName) {
      found.FileName.emplace(data, dataSize);
    } else if (type == ExtDirName) {
      found.DirName.emplace(data, dataSize);
    } else {
      if (type == ExtUnixTime && dataSize >= UnixTimeSize) found.UnixTime = ReadU32(&archive[start + dataAt]);
      found.Kept.push_back({type, Bytes(data, data + dataSize)});
    }
    sizeField += size;
  }
  found.End = sizeField + 2;
  return found;
}

// The header CRC of level 1 covers the base and the extended headers, its own two bytes counted as zero.
void CheckLevel1HeaderCrc(const Bytes& archive, size_t start, const Level1Extensions& extensions) {
  if (extensions.CrcPlace == 0) return;  // optional at level 1: the checksum byte guards the base header
  Bytes header(archive.begin() + static_cast<std::ptrdiff_t>(start),
               archive.begin() + static_cast<std::ptrdiff_t>(start + extensions.End));
  WriteU16(&header[extensions.CrcPlace], 0);
  if (Crc16(header) != extensions.StoredCrc) FailAtHeader(start, "header CRC mismatch");
}

// Level-2 names separate their parts with 0xFF. '/' is never part of a double-byte character, but '\' is, as a
// second byte behind a lead byte of 0x81 or more: only a '\' behind an ASCII byte is surely a separator. Any other
// stays as it is for the installer, which knows its code page and takes '\' as a separator outside such pairs.
std::string WithSeparatorBytes(const std::string& name) {
  std::string converted = name;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool separator = name[i] == '/' || (name[i] == '\\' && (i == 0 || static_cast<uint8_t>(name[i - 1]) < 0x80));
    if (separator) converted[i] = static_cast<char>(DirSeparatorByte);
  }
  return converted;
}

// A file's name splits behind its last separator; a directory entry's name is all directory and ends with one.
// The installer joins both parts before it looks at them, so a split at an uncertain '\' changes nothing for it.
void SetName(LzhEntry& entry, const std::string& oldName, bool isDirectory) {
  const std::string name = WithSeparatorBytes(oldName);
  if (isDirectory) {
    entry.DirName = IsSeparator(name.back()) ? name : name + static_cast<char>(DirSeparatorByte);
    return;
  }
  size_t split = name.size();
  while (split > 0 && !IsSeparator(name[split - 1])) --split;
  if (split > 0) entry.DirName = name.substr(0, split);
  entry.FileName = name.substr(split);
}

// Rewrites the level-0 or level-1 entry at position as level 2; position moves past its data.
Bytes ConvertOldEntry(const Bytes& archive, size_t& position) {
  const size_t start = position;
  const uint8_t* header = &archive[start];
  const uint8_t level = header[HeaderLevelOffset];
  const size_t baseSize = header[HeaderSizeOffset] + OldSizeBias;
  if (baseSize > archive.size() - start) FailAtHeader(start, "header cut short by the end of the archive");
  const size_t nameLength = baseSize > OldNameLengthOffset ? header[OldNameLengthOffset] : 0;
  if (baseSize < OldNameOffset + nameLength + (level == 1 ? Level1NameTrailer : Level0NameTrailer))
    FailAtHeader(start, "header shorter than its fields");
  uint8_t checksum = 0;
  for (size_t i = MethodIdOffset; i < baseSize; ++i) checksum = static_cast<uint8_t>(checksum + header[i]);
  if (checksum != header[OldChecksumOffset]) FailAtHeader(start, "header checksum mismatch");

  EntryHeader fields{};
  ReadCommonFields(header, &fields);
  const uint32_t compressed = fields.CompressedSize;
  std::string name(reinterpret_cast<const char*>(header + OldNameOffset), nameLength);
  size_t dataStart = start + baseSize;
  uint32_t dataSize = compressed;
  std::optional<uint32_t> unixTime;
  LzhEntry entry;
  entry.OsId = Level0OsId;
  if (level == 1) {
    const Level1Extensions extensions = ReadLevel1Extensions(archive, start, baseSize, compressed);
    CheckLevel1HeaderCrc(archive, start, extensions);
    entry.OsId = header[OldNameOffset + nameLength + 2];
    name = extensions.DirName.value_or("") + extensions.FileName.value_or(name);
    unixTime = extensions.UnixTime;
    entry.ExtraHeaders = extensions.Kept;
    dataStart = start + extensions.End;
    dataSize = compressed - static_cast<uint32_t>(extensions.End - baseSize);
  }
  if (dataSize > archive.size() - dataStart) FailAtEntry(start, name, "data runs past the end of the archive");

  entry.MethodId.assign(fields.MethodId, sizeof fields.MethodId);
  if (!InstallerReadsMethod(entry.MethodId)) FailAtEntry(start, name, MethodRefusal(entry.MethodId));
  const bool isDirectory = entry.MethodId[3] == MethodDirectory;
  if (name.empty()) FailAtHeader(start, "entry without a name");
  if (name.find('\0') != std::string::npos)
    FailAtEntry(start, name, "name holds a zero byte, which would end it early");
  SetName(entry, name, isDirectory);
  if (entry.DirName.value_or("").size() + entry.FileName.value_or("").size() > MaxEntryNameLength)
    FailAtEntry(start, name, "name longer than " + std::to_string(MaxEntryNameLength) + " bytes");

  const uint32_t dosTime = fields.TimeStamp;
  const std::optional<uint32_t> time = unixTime ? unixTime : DosTimeToUnixSeconds(dosTime);
  if (!time) {
    char shown[9];
    std::snprintf(shown, sizeof shown, "%08X", dosTime);
    FailAtEntry(start, name, std::string("time stamp 0x") + shown + " is no MS-DOS date and time before 2106");
  }
  entry.TimeStamp = *time;
  entry.Attributes = static_cast<uint8_t>(fields.Attributes);
  // The data is carried over as it is: its sizes and CRC come from the old header.
  const DataFacts facts{dataSize, fields.UncompressedSize, ReadU16(header + OldNameOffset + nameLength)};
  position = dataStart + dataSize;
  try {
    Bytes converted = EncodeHeader(entry, facts);
    converted.insert(converted.end(), archive.begin() + static_cast<std::ptrdiff_t>(dataStart),
                     archive.begin() + static_cast<std::ptrdiff_t>(dataStart + dataSize));
    return converted;
  } catch (const std::invalid_argument& error) {
    FailAtEntry(start, name, error.what());
  }
}

// Level-2 archives end with a zero size field, or where one would begin; level-0 and level-1 archives with one zero
// byte. A zero first byte is a level-2 header only when its size is at least 256 and its level byte says 2.
bool AtEnd(const Bytes& archive, size_t position) {
  if (archive.size() - position < 2) return true;
  if (archive[position] != 0) return false;
  return archive[position + 1] == 0 || archive.size() - position <= HeaderLevelOffset ||
         archive[position + HeaderLevelOffset] != 2;
}

// What the installer refuses of a header the reader, which parses it as the installer does, has let pass: a name
// longer than its buffer, and a 0x40 or 0x41 header too short for its value. So no installer made of the archive
// fails its own test with "Bad header".
void CheckAsTheInstallerDoes(const ImportedArchive& imported, const std::vector<size_t>& offsets) {
  for (size_t i = 0; i < imported.Headers.size(); ++i) {
    const ParsedEntry& entry = imported.Headers[i];
    const std::string name = entry.DirName + entry.FileName;
    if (name.size() > MaxEntryNameLength)
      FailAtEntry(offsets[i], name, "directory and file name are " + std::to_string(name.size()) +
                                        " bytes together, more than the " + std::to_string(MaxEntryNameLength) +
                                        " the installer holds");
    if (entry.WindowsExtensionTooShort) FailAtEntry(offsets[i], name, "the installer would take it for a bad header");
  }
}

// Every name on the way to each entry must be one Windows can create as it stands, and no two names in one folder
// may differ only in case, or the second entry would land on the first.
void CheckNamesForWindows(const ImportedArchive& imported, const std::vector<size_t>& offsets) {
  std::map<std::string, std::string> seen;  // each path so far in folded case, and as it was
  for (size_t i = 0; i < imported.Headers.size(); ++i) {
    const std::string name = imported.Headers[i].DirName + imported.Headers[i].FileName;
    const std::string separated = WithSeparatorBytes(name);
    std::string path;
    for (size_t start = 0; start < separated.size();) {
      size_t end = separated.find(static_cast<char>(DirSeparatorByte), start);
      if (end == std::string::npos) end = separated.size();
      const std::string part = separated.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      if (const std::optional<std::string> problem = WindowsNameProblem(part))
        FailAtEntry(offsets[i], name, "the name " + Printable(part) + " " + *problem);
      path += (path.empty() ? "" : "/") + part;
      const auto [other, added] = seen.emplace(FoldedCase(path), path);
      if (!added && other->second != path)
        FailAtEntry(offsets[i], name, "the name " + Printable(path) + " differs from " + Printable(other->second) +
                                          " only in the case of letters; Windows takes them for one");
    }
  }
}

}  // namespace

ImportedArchive ImportArchive(const Bytes& archive) {
  ImportedArchive imported;
  std::vector<size_t> offsets;  // of each entry in the archive given, for messages
  size_t position = 0;
  while (!AtEnd(archive, position)) {
    if (archive.size() - position <= HeaderLevelOffset)
      FailAtHeader(position, "header cut short by the end of the archive");
    offsets.push_back(position);
    const uint8_t level = archive[position + HeaderLevelOffset];
    if (level == 2) {
      const ParsedEntry entry = ReadLevel2Header(archive, position);
      const size_t end = position + entry.HeaderSize + entry.Header.CompressedSize;
      imported.Entries.insert(imported.Entries.end(), archive.begin() + static_cast<std::ptrdiff_t>(position),
                              archive.begin() + static_cast<std::ptrdiff_t>(end));
      position = end;
    } else if (level < 2) {
      const Bytes converted = ConvertOldEntry(archive, position);
      imported.Entries.insert(imported.Entries.end(), converted.begin(), converted.end());
    } else {
      FailAtHeader(position, "header level " + std::to_string(level) + "; the levels are 0, 1 and 2");
    }
  }
  // Read back as the installer will read it, which also checks every converted header.
  imported.Headers = ReadArchiveHeaders(imported.Entries);
  CheckAsTheInstallerDoes(imported, offsets);
  CheckNamesForWindows(imported, offsets);
  return imported;
}
