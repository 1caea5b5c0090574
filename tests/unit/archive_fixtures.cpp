// Archives for tests: entries with knobs that forge damaged headers, whole archives, and installers in one call.
#include "archive_fixtures.h"

#include <stdexcept>

#include "format/format.h"

namespace {

// The writer puts the header CRC first in the chain: the size field at 24, the type byte, then its two bytes.
constexpr size_t CrcHeaderAt = 24;
constexpr size_t CrcHeaderBytes = 5;  // with its size field
constexpr size_t CrcAt = 27;

const Bytes& StoredData(const TestEntry& entry) { return entry.PackedData ? *entry.PackedData : entry.Data; }

// Sets the header CRC anew over a header whose fields were changed, or its complement.
void Reseal(Bytes& header, bool corrupt) {
  WriteU16(&header[CrcAt], 0);
  const uint16_t crc = Crc16(header);
  WriteU16(&header[CrcAt], corrupt ? static_cast<uint16_t>(~crc) : crc);
}

}  // namespace

uint16_t EntryDataCrc(const TestEntry& entry) { return entry.ForcedDataCrc ? *entry.ForcedDataCrc : Crc16(entry.Data); }

Bytes EncodeHeader(const TestEntry& entry) {
  const Bytes& stored = StoredData(entry);
  if (stored.size() > UINT32_MAX || entry.Data.size() > UINT32_MAX) throw std::invalid_argument("entry data over 4 GiB");
  DataFacts facts;
  facts.CompressedSize = entry.ForcedCompressedSize.value_or(static_cast<uint32_t>(stored.size()));
  facts.UncompressedSize = entry.ForcedUncompressedSize.value_or(static_cast<uint32_t>(entry.Data.size()));
  facts.Crc = EntryDataCrc(entry);
  Bytes header = EncodeHeader(entry, facts);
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

void WriteInstaller(const std::string& stubPath, const std::string& outputPath, const InstallerSettings& settings,
                    const Bytes& archive) {
  InstallerWriter writer(ReadStub(stubPath), outputPath, settings);
  writer.Append(archive);
  writer.Commit();
}
