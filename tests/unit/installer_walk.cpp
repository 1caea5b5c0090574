// Runs the stub's core over a finished installer on the host: its scan, then every entry decoded as extraction would.
#include "installer_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "archive/entry_data.h"
#include "archive/entry_header.h"
#include "archive/walk.h"
#include "common/text.h"
#include "format/crc16.h"
#include "settings/settings.h"
#include "state/work_area.h"
#include "test_support.h"

namespace {

Bytes ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += text + "\n";
  return joined;
}

// Opens the installer at the archive's first header, past the check word, as the walk's set-up does.
bool OpenAtFirstHeader() {
  Work->ArchiveFile = OpenFileForReading(Work->ModulePath);
  if (!IsOpenFile(Work->ArchiveFile)) return false;
  Work->ArchiveLength = static_cast<uint32_t>(SeekFile(Work->ArchiveFile, 0, SeekOrigin::End));
  int32_t start = Work->Settings.ArchiveOffset;
  if (Work->Settings.SettingsFlags & FlagCheckWord) start += 2;
  return SeekFile(Work->ArchiveFile, start, SeekOrigin::Start) == start;
}

}  // namespace

std::vector<WalkedEntry> WalkInstaller(const std::string& installer, const std::string& scratchFolder) {
  std::vector<WalkedEntry> entries;
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  std::memset(static_cast<void*>(Work), 0, sizeof *Work);
  host::Reset();
  host::SetModulePath(installer);
  CopyText(Work->ModulePath, installer.c_str(), sizeof Work->ModulePath);
  ReadSettings();
  EXPECT_TRUE(WalkArchive(nullptr, Pass::Scan)) << Joined(MessageTexts());
  EXPECT_TRUE(MessageTexts().empty()) << Joined(MessageTexts());
  if (!OpenAtFirstHeader()) {
    ADD_FAILURE() << "cannot open " << Work->ModulePath << " at its archive";
    return entries;
  }
  BuildCrcTable(Work->CrcTable);
  const std::string output = scratchFolder + "/walked-entry.bin";
  for (;;) {
    if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
    Work->HeaderBuffer = nullptr;
    const HeaderResult result = ReadEntryHeader();
    if (result == HeaderResult::End) break;
    if (result == HeaderResult::Failed) {
      ADD_FAILURE() << "header " << entries.size() << ": " << Joined(MessageTexts());
      break;
    }
    WalkedEntry entry;
    entry.Name = Work->EntryName;
    entry.Method.assign(Work->Entry.MethodId, sizeof Work->Entry.MethodId);
    entry.WriteTime = Work->Entry.WriteTime;
    entry.CreationTime = Work->Entry.CreationTime;
    entry.AccessTime = Work->Entry.AccessTime;
    entry.Attributes = Work->Entry.Attributes;
    CopyText(Work->OutputPath, output.c_str(), sizeof Work->OutputPath);
    Work->OutputFile = CreateOutputFile(output.c_str());
    DecodeEntryData();
    CloseOutputFile(Work->OutputFile);
    Work->OutputFile = NoFile;
    entry.Data = ReadBack(output);
    entry.CrcMatches = Work->RunningCrc == Work->Entry.DataCrc;
    entries.push_back(std::move(entry));
  }
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  Work->HeaderBuffer = nullptr;
  CloseReadFile(Work->ArchiveFile);
  Work->ArchiveFile = NoFile;
  return entries;
}
