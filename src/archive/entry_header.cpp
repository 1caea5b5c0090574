// Reading and checking one level-2 entry header into its record, and building the entry's name from it.
#include "archive/entry_header.h"

#include <cstring>

#include "format/crc16.h"
#include "paths/separators.h"
#include "state/errors.h"
#include "state/work_area.h"
#include "timestamps/filetime.h"

namespace {

void TakeWindowsTimes(const uint8_t* data, EntryHeader* entry) {
  // Stored order: creation, last write, last access. A value that cannot be converted keeps the time before.
  FileTimeToUnix(ReadU64(data), &entry->CreationTime);
  FileTimeToUnix(ReadU64(data + 8), &entry->WriteTime);
  FileTimeToUnix(ReadU64(data + 16), &entry->AccessTime);
}

// Interprets the extended header whose size field is at place, with length bytes of data; the fault of a data too
// short for its type.
HeaderFault TakeExtendedHeader(const uint8_t* header, uint32_t place, uint16_t length, EntryHeader* entry) {
  const uint16_t at = static_cast<uint16_t>(place + ExtendedOverhead);
  const uint8_t* data = header + at;
  const bool windowsExtensions = HasWindowsExtensions(entry->OsId);
  switch (header[place + 2]) {
    case ExtHeaderCrc:
      if (length < 2) return HeaderFault::HeaderCrcTooShort;
      entry->StoredHeaderCrc = ReadU16(data);
      entry->HeaderCrcAt = at;
      break;
    case ExtFileName:
      entry->FileNameAt = at;
      entry->FileNameLength = length;
      break;
    case ExtDirName:
      entry->DirNameAt = at;
      entry->DirNameLength = length;
      break;
    case ExtAttributes:
      if (!windowsExtensions) break;
      if (length < 2) return HeaderFault::WindowsExtensionTooShort;
      entry->Attributes = ReadU16(data);
      break;
    case ExtWindowsTimes:
      if (!windowsExtensions) break;
      if (length < WindowsTimesDataSize) return HeaderFault::WindowsExtensionTooShort;
      TakeWindowsTimes(data, entry);
      break;
    default:
      break;
  }
  return HeaderFault::None;
}

bool HeaderCrcMatches(uint8_t* header, uint32_t headerSize) {
  WriteU16(header + Work->Entry.HeaderCrcAt, 0);
  Work->RunningCrc = UpdateCrc(Work->CrcTable, 0, header, headerSize);
  return Work->RunningCrc == Work->Entry.StoredHeaderCrc;
}

// Copies at most length bytes; a zero byte inside the name ends the copy.
void CopyNamePart(char* destination, const uint8_t* source, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) {
    destination[i] = static_cast<char>(source[i]);
    if (source[i] == 0) return;
  }
}

// The name is the directory name followed by the file name, placed behind the directory name's full length.
bool AssembleEntryName(const uint8_t* header) {
  const EntryHeader& entry = Work->Entry;
  char* name = Work->EntryName;
  const uint32_t dirLength = entry.DirNameLength;
  const uint32_t fileLength = entry.FileNameLength;
  if (dirLength + fileLength >= sizeof Work->EntryName) return false;
  if (dirLength != 0) CopyNamePart(name, header + entry.DirNameAt, entry.DirNameLength);
  CopyNamePart(name + dirLength, header + entry.FileNameAt, entry.FileNameLength);
  name[dirLength + fileLength] = 0;
  NormaliseSeparators(name, '/');
  return true;
}

// Checks a whole header as the walk does and takes it as the current entry: the record, the header CRC (whose
// field it zeroes) and the name. False where the walk reports "Bad header"; nothing is reported here.
bool TakeEntryHeader(uint8_t* header, uint32_t headerSize) {
  return ParseEntryHeader(header, headerSize, &Work->Entry) == HeaderFault::None &&
         MethodIsKnown(Work->Entry.MethodId) && HeaderCrcMatches(header, headerSize) && AssembleEntryName(header);
}

}  // namespace

void ReadCommonFields(const uint8_t* header, EntryHeader* entry) {
  std::memcpy(entry->MethodId, header + MethodIdOffset, sizeof entry->MethodId);
  entry->CompressedSize = ReadU32(header + CompressedSizeOffset);
  entry->UncompressedSize = ReadU32(header + UncompressedSizeOffset);
  entry->TimeStamp = ReadU32(header + TimeStampOffset);
  entry->Attributes = header[AttributesOffset];
}

HeaderFault ParseEntryHeader(const uint8_t* header, uint32_t headerSize, EntryHeader* entry) {
  ReadCommonFields(header, entry);
  entry->OsId = header[OsIdOffset];
  entry->DataCrc = ReadU16(header + DataCrcOffset);
  entry->CreationTime = entry->TimeStamp;
  entry->AccessTime = entry->TimeStamp;
  entry->WriteTime = entry->TimeStamp;
  entry->HeaderCrcAt = 0;
  entry->DirNameAt = 0;
  entry->DirNameLength = 0;
  entry->FileNameAt = 0;
  entry->FileNameLength = 0;
  // Every size field and every header's data lies inside the header: the first size field is the fixed part's
  // last two bytes, and each further one is checked before it is read.
  HeaderFault later = HeaderFault::None;
  uint32_t place = FirstExtendedSizeOffset;
  for (;;) {
    const uint16_t size = ReadU16(header + place);
    if (size == 0) return entry->HeaderCrcAt == 0 ? HeaderFault::NoHeaderCrc : later;
    if (size < ExtendedOverhead) return HeaderFault::ExtensionTooSmall;
    if (place + size + 2 > headerSize) return HeaderFault::ExtensionPastEnd;
    const HeaderFault fault = TakeExtendedHeader(header, place, static_cast<uint16_t>(size - ExtendedOverhead), entry);
    if (fault == HeaderFault::HeaderCrcTooShort) return fault;
    if (fault != HeaderFault::None) later = fault;
    place += size;
  }
}

bool MethodIsKnown(const char* methodId) {
  const char method = methodId[MethodCharOffset - MethodIdOffset];
  return std::memcmp(methodId, "-lh", 3) == 0 && methodId[4] == '-' && method != 0 &&
         std::strchr(MethodChars, method) != nullptr;
}

HeaderResult ReadEntryHeader() {
  uint8_t sizeField[2];
  const int32_t got = ReadFile(Work->ArchiveFile, sizeField, sizeof sizeField);
  if (got != 2) {
    // The installer takes the end of its file for the end of the archive; read strictly, an archive ends with
    // its end marker, at least one zero byte, and one without it was cut short.
    if (!ReadingStrictly() || (got == 1 && sizeField[0] == 0)) return HeaderResult::End;
    if (got < 0) {
      ReportReadError();
    } else {
      ReportUnexpectedEof();
    }
    return HeaderResult::Failed;
  }
  const int16_t size = static_cast<int16_t>(ReadU16(sizeField));
  if (size == 0) return HeaderResult::End;
  uint8_t* header = size < 0 ? nullptr : static_cast<uint8_t*>(AllocateZeroed(static_cast<uint32_t>(size)));
  if (header == nullptr) {
    ShowOutOfMemory();
    Work->ErrorFlag = 1;
    return HeaderResult::Failed;
  }
  Work->HeaderBuffer = header;
  const uint32_t headerSize = static_cast<uint32_t>(size);
  // A header shorter than its fixed part could not even hold the size field written back into it.
  if (headerSize >= FixedHeaderSize) {
    WriteU16(header, static_cast<uint16_t>(size));
    const int32_t rest = static_cast<int32_t>(headerSize - 2);
    if (ReadFile(Work->ArchiveFile, header + 2, headerSize - 2) == rest && TakeEntryHeader(header, headerSize))
      return HeaderResult::Entry;
  }
  ReportBadHeader();
  return HeaderResult::Failed;
}
