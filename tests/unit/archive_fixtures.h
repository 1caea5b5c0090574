// Archives for tests: entries with knobs that forge damaged headers, whole archives, and installers in one call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "package/archive_reader.h"
#include "package/installer.h"
#include "package/lzh_writer.h"

// The three FILETIME values of the 0x41 extended header, in header order.
struct WindowsFileTimes {
  uint64_t Creation = 0;
  uint64_t LastWrite = 0;
  uint64_t LastAccess = 0;
};

// Unix seconds (and a sub-second part in 100 ns units) to a FILETIME.
uint64_t UnixToFileTime(int64_t unixSeconds, uint32_t hundredNanoseconds = 0);

// An entry as the writer takes it, with what only tests need. The defaults make a sound entry; the knobs at the
// end break it.
struct TestEntry : LzhEntry {
  TestEntry() = default;
  TestEntry(LzhEntry entry) : LzhEntry(std::move(entry)) {}  // any entry made for the writer is a sound one

  std::optional<uint16_t> AttributesExtension;   // 0x40 header, in the chain before ExtraHeaders
  std::optional<WindowsFileTimes> WindowsTimes;  // 0x41 header, behind it
  std::optional<Bytes> PackedData;  // written in place of Data; the compressed size is its size
  uint8_t HeaderLevel = 2;
  bool OmitHeaderCrc = false;       // leave out the 0x00 header
  bool CorruptHeaderCrc = false;    // store the complement of the right header CRC
  std::optional<uint16_t> ForcedHeaderSize;
  std::optional<uint32_t> ForcedCompressedSize;
  std::optional<uint32_t> ForcedUncompressedSize;
  std::optional<uint16_t> ForcedDataCrc;
};

struct LzhArchiveOptions {
  bool CheckWord = false;               // begin with the XOR of all entries' data-CRC fields
  bool EndMarker = true;                // end with one zero byte
  std::optional<size_t> TruncateTo;     // cut the encoded archive to this many bytes
};

// The value written into the entry's data-CRC field.
uint16_t EntryDataCrc(const TestEntry& entry);
// The header with the facts that Data, PackedData and the Forced fields give, and the knobs applied.
Bytes EncodeHeader(const TestEntry& entry);
// The header followed by the entry's (packed) data.
Bytes EncodeEntry(const TestEntry& entry);
uint16_t ArchiveCheckWord(const std::vector<TestEntry>& entries);
Bytes EncodeArchive(const std::vector<TestEntry>& entries, const LzhArchiveOptions& options = {});

// The extended headers of the entry read from archive, in chain order, walked by hand from the fixed part's end.
std::vector<RawExtendedHeader> ExtendedHeadersOf(const Bytes& archive, const ParsedEntry& entry);

// The whole installer in one call.
void WriteInstaller(const std::string& stubPath, const std::string& outputPath, const InstallerSettings& settings,
                    const Bytes& archive);
