// Fuzzes a whole installer on the host: the settings block, the scan with its script and question, and the
// extract pass into a scratch folder, twice, so that the second pass meets the files of the first; read strictly
// or as the installer reads, and among links and a FIFO that nothing may follow or open.
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive/entry_data.h"
#include "archive/entry_header.h"
#include "archive/walk.h"
#include "common/text.h"
#include "platform/host/host_control.h"
#include "startup/startup.h"
#include "state/work_area.h"

namespace {

// Larger entries only decode zeros for longer; they add time, not coverage. Output beyond this fails as a
// full disk does.
constexpr uint32_t MaxEntrySize = 1 << 20;
constexpr uint32_t StubSize = 1200;

std::jmp_buf Aborted;
[[noreturn]] void CatchEnd(int) { std::longjmp(Aborted, 1); }

const std::string& Scratch() {
  static const std::string path = "/dev/shm/installer-fuzz-" + std::to_string(getpid());
  return path;
}
std::string ImagePath() { return Scratch() + "/setup.exe"; }

// The input: four choice bytes, then the settings block's bytes (up to 603, from offset 4 of the block so
// that the archive offset stays right), then the archive behind a 1,200-byte stub.
struct Choices {
  uint8_t flags;
  uint8_t restore;
  uint8_t platform;  // bit 0 short names, 1 Shift_JIS, 2 Win32s, 3 TEMP unset, 4 read strictly, 5 links and a FIFO
  uint8_t answers;   // two bits per "Overwrite?" question: Yes, No, Cancel, Yes
};

bool WriteImage(const uint8_t* data, size_t size, Choices& choices) {
  if (size < sizeof choices) return false;
  std::memcpy(&choices, data, sizeof choices);
  data += sizeof choices;
  size -= sizeof choices;
  constexpr size_t TextBytes = SettingsBlockSize - 4 - 5;  // titles, directory and command
  const size_t text = size < TextBytes ? size : TextBytes;
  uint8_t image[StubSize] = {};
  SettingsBlock block{};
  block.ArchiveOffset = StubSize;
  std::memcpy(reinterpret_cast<uint8_t*>(&block) + 4, data, text);
  block.SettingsFlags = choices.flags;
  block.RestoreAttributes = choices.restore;
  std::memcpy(image + SettingsBlockOffset, &block, sizeof block);
  FILE* file = std::fopen(ImagePath().c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(image, 1, sizeof image, file);
  std::fwrite(data + text, 1, size - text, file);
  std::fclose(file);
  return true;
}

// Entries whose data is larger than the bound are left out of the run, so that no input decodes for long.
bool EntriesAreSmall() {
  Work->ArchiveFile = OpenFileForReading(ImagePath().c_str());
  if (!IsOpenFile(Work->ArchiveFile)) return false;
  Work->ArchiveLength = static_cast<uint32_t>(SeekFile(Work->ArchiveFile, 0, SeekOrigin::End));
  SeekFile(Work->ArchiveFile, StubSize + ((Work->Settings.SettingsFlags & FlagCheckWord) ? 2 : 0), SeekOrigin::Start);
  bool small = true;
  while (small && ReadEntryHeader() == HeaderResult::Entry) {
    small = Work->Entry.UncompressedSize <= MaxEntrySize;
    if (small && !SkipEntryData()) break;
    ReleaseMemory(Work->HeaderBuffer);
    Work->HeaderBuffer = nullptr;
  }
  return small;
}

// An abort leaves the files open and the header held, as the ended process would.
void ReleaseAfterAbort() {
  if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
  if (IsOpenFile(Work->OutputFile)) CloseOutputFile(Work->OutputFile);
  Work->ArchiveFile = NoFile;
  Work->OutputFile = NoFile;
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  Work->HeaderBuffer = nullptr;
}

void SetUpHost(const Choices& choices) {
  host::Reset();
  host::SetEndProcessHook(CatchEnd);
  host::SetModulePath(ImagePath());
  host::SetOutputRoot(Scratch() + "/root");
  host::SetMaxComponentLength((choices.platform & 1) ? 12 : 255);
  host::SetCodePage((choices.platform & 2) != 0 ? 932 : 0);
  host::SetWin32s((choices.platform & 4) != 0);
  host::SetEnvironmentValue("TZ", "EST5EDT");
  if (choices.platform & 8) {
    host::ClearEnvironmentValue("TEMP");
    host::ClearEnvironmentValue("TMP");
  } else {
    host::SetEnvironmentValue("TEMP", "C:\\TEMP");
  }
  host::LimitWrittenBytes(4 * MaxEntrySize);
  host::SetStrictReading((choices.platform & 16) != 0);
  host::SetMessageHook([answers = choices.answers](const host::RecordedMessage& message) mutable {
    if (message.kind != MessageKind::OverwriteQuestion) return MessageAnswer::Yes;
    static const MessageAnswer Cycle[] = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel,
                                          MessageAnswer::Yes};
    const MessageAnswer answer = Cycle[answers & 3];
    answers = static_cast<uint8_t>((answers >> 2) | (answers << 6));
    return answer;
  });
}

// Links below the root, where the destination and its macros lead, to a folder outside it, and a FIFO: whatever
// the names, nothing may reach outside the root and nothing may wait on the FIFO.
std::string Outside() { return Scratch() + "/outside"; }

void PlantLinks() {
  std::filesystem::create_directories(Outside());
  for (const char* folder :
       {"", "/C", "/C/Fuzz", "/C/TEMP", "/C/WINDOWS", "/C/Program Files", "/C/Users/User/AppData/Local"}) {
    const std::string place = Scratch() + "/root" + folder;
    std::filesystem::create_directories(place);
    std::filesystem::create_directory_symlink(Outside(), place + "/link");
    std::filesystem::create_symlink(Outside() + "/made", place + "/dangling");
    mkfifo((place + "/fifo").c_str(), 0644);
  }
}

// The scan, then the extract pass twice into the installer's own directory (below the scratch root).
void RunInstallation() {
  if (!PrepareInstallation()) return;
  CopyText(Work->DestinationDir, Work->Settings.InstallDir, sizeof Work->DestinationDir);
  Work->Extracting = 1;
  WalkArchive(nullptr, Pass::Extract);
  WalkArchive(nullptr, Pass::Extract);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::remove_all(Scratch());
  std::filesystem::create_directories(Scratch() + "/root");
  Choices choices{};
  if (!WriteImage(data, size, choices)) return 0;

  static WorkArea area;
  std::memset(&area, 0, sizeof area);
  ResetProcessState(&area);  // each input starts from the state a process starts with
  SetUpHost(choices);
  GetModulePath(nullptr, Work->ModulePath, sizeof Work->ModulePath);
  Work->Settings.SettingsFlags = choices.flags;
  const bool small = EntriesAreSmall();
  ReleaseAfterAbort();
  if (!small) return 0;

  std::memset(&area, 0, sizeof area);
  RunningOnWin32s = (choices.platform & 4) != 0;
  const bool links = (choices.platform & 32) != 0;
  if (links) PlantLinks();
  if (setjmp(Aborted) == 0) RunInstallation();
  ReleaseAfterAbort();
  if (links && !std::filesystem::is_empty(Outside())) __builtin_trap();  // something was made through a link
  return 0;
}
