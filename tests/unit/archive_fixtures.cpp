// Archives for tests: entries with knobs that forge damaged headers, whole archives, and installers in one call.
#include "archive_fixtures.h"

#include <stdexcept>

#include "format/format.h"
#include "platform/host/file_time_units.h"

namespace {

// The writer puts the header CRC first in the chain: the size field at 24, the type byte, then its two bytes.
constexpr size_t CrcHeaderAt = 24;
constexpr size_t CrcHeaderBytes = 5;  // with its size field
constexpr size_t CrcAt = 27;

constexpr int64_t FileTimeUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
constexpr uint64_t FileTimeTicksPerSecond = 10000000;

void AppendU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU64(Bytes& out, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The writer's entry, with the 0x40 and 0x41 headers in front of the other extra ones.
LzhEntry WithWindowsExtensions(const TestEntry& entry) {
  LzhEntry written = entry;
  std::vector<RawExtendedHeader> windows;
  if (entry.AttributesExtension) {
    windows.push_back({ExtAttributes, {}});
    AppendU16(windows.back().Data, *entry.AttributesExtension);
  }
  if (entry.WindowsTimes) {
    windows.push_back({ExtWindowsTimes, {}});
    for (uint64_t time : {entry.WindowsTimes->Creation, entry.WindowsTimes->LastWrite, entry.WindowsTimes->LastAccess})
      AppendU64(windows.back().Data, time);
  }
  written.ExtraHeaders.insert(written.ExtraHeaders.begin(), windows.begin(), windows.end());
  return written;
}

const Bytes& StoredData(const TestEntry& entry) { return entry.PackedData ? *entry.PackedData : entry.Data; }

// Sets the header CRC anew over a header whose fields were changed, or its complement.
void Reseal(Bytes& header, bool corrupt) {
  WriteU16(&header[CrcAt], 0);
  const uint16_t crc = Crc16(header);
  WriteU16(&header[CrcAt], corrupt ? static_cast<uint16_t>(~crc) : crc);
}

}  // namespace

uint64_t UnixToFileTime(int64_t unixSeconds, uint32_t hundredNanoseconds) {
  return os::FileTimeOf(unixSeconds, hundredNanoseconds).value();
}

uint16_t EntryDataCrc(const TestEntry& entry) { return entry.ForcedDataCrc ? *entry.ForcedDataCrc : Crc16(entry.Data); }

Bytes EncodeHeader(const TestEntry& entry) {
  const Bytes& stored = StoredData(entry);
  if (stored.size() > UINT32_MAX || entry.Data.size() > UINT32_MAX) throw std::invalid_argument("entry data over 4 GiB");
  DataFacts facts;
  facts.CompressedSize = entry.ForcedCompressedSize.value_or(static_cast<uint32_t>(stored.size()));
  facts.UncompressedSize = entry.ForcedUncompressedSize.value_or(static_cast<uint32_t>(entry.Data.size()));
  facts.Crc = EntryDataCrc(entry);
  Bytes header = EncodeHeader(WithWindowsExtensions(entry), facts);
  if (entry.OmitHeaderCrc) {
    header.erase(header.begin() + CrcHeaderAt, header.begin() + CrcHeaderAt + CrcHeaderBytes);
    WriteU16(&header[HeaderSizeOffset], static_cast<uint16_t>(header.size()));
  }
  header[HeaderLevelOffset] = entry.HeaderLevel;
  if (entry.ForcedHeaderSize) WriteU16(&header[HeaderSizeOffset], *entry.ForcedHeaderSize);
  if (!entry.OmitHeaderCrc) Reseal(header, entry.CorruptHeaderCrc);
  return header;
}

Bytes EncodeEntry(const TestEntry& entry) {
  Bytes out = EncodeHeader(entry);
  const Bytes& stored = StoredData(entry);
  out.insert(out.end(), stored.begin(), stored.end());
  return out;
}

uint16_t ArchiveCheckWord(const std::vector<TestEntry>& entries) {
  uint16_t word = 0;
  for (const TestEntry& entry : entries) word ^= EntryDataCrc(entry);
  return word;
}

Bytes EncodeArchive(const std::vector<TestEntry>& entries, const LzhArchiveOptions& options) {
  Bytes out;
  if (options.CheckWord) {
    const uint16_t word = ArchiveCheckWord(entries);
    out = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  }
  for (const TestEntry& entry : entries) {
    const Bytes encoded = EncodeEntry(entry);
    out.insert(out.end(), encoded.begin(), encoded.end());
  }
  if (options.EndMarker) out.push_back(0);
  if (options.TruncateTo && *options.TruncateTo < out.size()) out.resize(*options.TruncateTo);
  return out;
}

std::vector<RawExtendedHeader> ExtendedHeadersOf(const Bytes& archive, const ParsedEntry& entry) {
  std::vector<RawExtendedHeader> chain;
  const uint8_t* header = &archive.at(entry.Offset);
  for (size_t at = 24;;) {
    const uint16_t size = ReadU16(header + at);
    if (size == 0) return chain;
    chain.push_back({header[at + 2], Bytes(header + at + 3, header + at + size)});
    at += size;
  }
}

void WriteInstaller(const std::string& stubPath, const std::string& outputPath, const InstallerSettings& settings,
                    const Bytes& archive) {
  InstallerWriter writer(ReadStub(stubPath), outputPath, settings);
  writer.Append(archive);
  writer.Commit();
}
