// Fuzzes the import of existing archives (mksfx build --archive): headers of levels 0, 1 and 2, converted or kept,
// and the checks on their names. Whatever it accepts, the installer's own walk must read to its end marker.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "archive/entry_data.h"
#include "archive/entry_header.h"
#include "format/crc16.h"
#include "package/archive_import.h"
#include "platform/host/host_control.h"
#include "state/work_area.h"

namespace {

const std::string& ArchivePath() {
  static const std::string path = "/dev/shm/archive-import-fuzz-" + std::to_string(getpid()) + ".lzh";
  return path;
}

// The imported entries behind an end marker, walked header by header as the installer walks them.
bool InstallerWalksToTheEnd(const Bytes& entries) {
  FILE* file = std::fopen(ArchivePath().c_str(), "wb");
  if (file == nullptr) return true;
  std::fwrite(entries.data(), 1, entries.size(), file);
  std::fputc(0, file);
  std::fclose(file);
  static WorkArea area;
  area = WorkArea{};
  Work = &area;
  host::Reset();
  host::SetStrictReading(true);
  BuildCrcTable(Work->CrcTable);
  Work->ArchiveFile = OpenFileForReading(ArchivePath().c_str());
  Work->ArchiveLength = static_cast<uint32_t>(SeekFile(Work->ArchiveFile, 0, SeekOrigin::End));
  SeekFile(Work->ArchiveFile, 0, SeekOrigin::Start);
  HeaderResult result;
  while ((result = ReadEntryHeader()) == HeaderResult::Entry && SkipEntryData()) {
    ReleaseMemory(Work->HeaderBuffer);
    Work->HeaderBuffer = nullptr;
  }
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  CloseReadFile(Work->ArchiveFile);
  Work = nullptr;
  return result == HeaderResult::End;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImportedArchive imported;
  try {
    imported = ImportArchive(Bytes(data, data + size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (!InstallerWalksToTheEnd(imported.Entries)) __builtin_trap();
  return 0;
}
