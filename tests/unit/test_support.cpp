// Shared fixtures of the unit tests: a fresh work area and host platform per test, temporary files.
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "builder_fixtures.h"
#include "common/text.h"
#include "decode/decoder.h"
#include "format/crc16.h"

void CoreTest::SetUp() {
  host::Reset();
  Area = std::make_unique<WorkArea>();
  ResetProcessState(Area.get());
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "sfx-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(getpid());
  for (char& c : name)
    if (c == '/') c = '_';
  Folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
}

void CoreTest::TearDown() {
  if (Work != nullptr && Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  // Start-up that ends early keeps its own work area, as the process would until it exits.
  if (Work != nullptr && Work != Area.get()) ReleaseMemory(Work);
  Work = nullptr;
  std::filesystem::remove_all(Folder);
}

std::string CoreTest::WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = (Folder / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

Bytes CoreTest::ReadFileBytes(const std::string& path) { return builder_test::ReadFile(path); }

std::string CoreTest::WriteInstallerImage(const Bytes& archive, uint32_t stubSize) {
  Bytes image(stubSize + archive.size(), 0x4D);
  std::copy(archive.begin(), archive.end(), image.begin() + stubSize);
  Work->Settings.ArchiveOffset = static_cast<int32_t>(stubSize);
  return WriteFile("setup.exe", image);
}

void CoreTest::UseAsModule(const std::string& path) {
  host::SetModulePath(path);
  CopyText(Work->ModulePath, path.c_str(), sizeof Work->ModulePath);
  CopyText(Work->WindowTitle, "Setup", sizeof Work->WindowTitle);
}

std::vector<std::pair<ParsedEntry, Bytes>> CoreTest::DecodeArchive(const std::string& archivePath) {
  std::vector<std::pair<ParsedEntry, Bytes>> decoded;
  const Bytes archive = ReadFileBytes(archivePath);
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(archive);
  BuildCrcTable(Work->CrcTable);
  Work->ArchiveFile = OpenFileForReading(archivePath.c_str());
  EXPECT_TRUE(IsOpenFile(Work->ArchiveFile));
  if (!IsOpenFile(Work->ArchiveFile)) return decoded;
  for (const ParsedEntry& entry : entries) {
    SCOPED_TRACE(entry.DirName + entry.FileName + " " + entry.MethodId());
    const int32_t dataAt = static_cast<int32_t>(entry.Offset + entry.HeaderSize);
    EXPECT_EQ(SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current), static_cast<int32_t>(entry.Offset));
    SeekFile(Work->ArchiveFile, dataAt, SeekOrigin::Start);
    if (entry.MethodId() == "-lhd-") continue;
    Work->Entry = entry.Header;
    const std::string output = (Folder / "decoded.bin").string();
    CopyText(Work->OutputPath, output.c_str(), sizeof Work->OutputPath);
    Work->OutputFile = CreateOutputFile(output.c_str());
    Work->InputPos = InputBufferEmpty;
    if (entry.MethodId() == "-lh0-") {
      CopyStored(entry.Header.UncompressedSize);
    } else {
      DecodeEntry();
    }
    CloseOutputFile(Work->OutputFile);
    Work->OutputFile = NoFile;
    EXPECT_EQ(Work->RunningCrc, entry.Header.DataCrc);
    EXPECT_EQ(SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current),
              static_cast<int32_t>(dataAt + static_cast<int32_t>(entry.Header.CompressedSize)));
    decoded.emplace_back(entry, ReadFileBytes(output));
  }
  CloseReadFile(Work->ArchiveFile);
  Work->ArchiveFile = NoFile;
  return decoded;
}

std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const host::RecordedMessage& message : host::Messages()) texts.push_back(message.text);
  return texts;
}

void PrintMessagesAtExit() {
  std::atexit([] {
    for (const std::string& text : MessageTexts()) std::fprintf(stderr, "%s\n", text.c_str());
  });
}

std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  std::vector<uint32_t> codes(lengths.size());
  uint32_t code = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != length) continue;
      codes[symbol] = code;
      ++code;
    }
    code <<= 1;
  }
  return codes;
}
