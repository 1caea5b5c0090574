// Makes an installer file: the stub copied, its settings block filled in, the archive appended, the PE checksum
// set, all or nothing.
#include "package/installer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/host/host_files.h"
#include "platform/host/readable_file.h"

namespace {

constexpr size_t TitleMax = sizeof(SettingsBlock::TitleField) - 1;
constexpr size_t InstallTitleMax = sizeof(SettingsBlock::InstallTitleField) - 1;
constexpr size_t InstallDirMax = sizeof(SettingsBlock::InstallDir) - 1;
constexpr size_t CommandMax = sizeof(SettingsBlock::Command) - 1;

// Names the system's reason, so call it right after the failing call.
[[noreturn]] void FailOn(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what + ": " + os::LastProblem());
}

template <size_t N>
void PutText(char (&field)[N], const std::string& value, const char* name) {
  if (value.size() > N - 1)
    throw std::invalid_argument(std::string(name) + " is " + std::to_string(value.size()) + " bytes, at most " +
                                std::to_string(N - 1) + " fit");
  if (value.find('\0') != std::string::npos) throw std::invalid_argument(std::string(name) + " holds a zero byte");
  std::memcpy(field, value.data(), value.size());
}

void WriteAll(FileHandle file, const uint8_t* data, size_t length, const std::string& output,
              const std::string& temporary) {
  while (length > 0) {
    const int64_t done = os::WriteSome(file, data, length);
    if (done <= 0) FailOn(output, "cannot write " + temporary);
    data += done;
    length -= static_cast<size_t>(done);
  }
}

bool FitsStubLength(uint64_t length) { return length >= SettingsBlockEnd && length <= INT32_MAX; }

std::string StubLengthProblem(uint64_t length) {
  return "the stub is " + std::to_string(length) + " bytes; it must hold the settings block (at least " +
         std::to_string(SettingsBlockEnd) + " bytes) and its length must fit a signed 32-bit archive offset";
}

}  // namespace

SettingsBlock MakeSettingsBlock(const InstallerSettings& settings, int32_t archiveOffset) {
  static_assert(TitleMax == 40 && InstallTitleMax == 40 && InstallDirMax == 255 && CommandMax == 255);
  SettingsBlock block{};
  block.ArchiveOffset = archiveOffset;
  PutText(block.TitleField, settings.Title, "title");
  PutText(block.InstallTitleField, settings.InstallTitle, "install title");
  PutText(block.InstallDir, settings.InstallDir, "install directory");
  PutText(block.Command, settings.Command, "command");
  block.SettingsFlags = settings.SettingsFlags;
  block.RestoreAttributes = settings.RestoreAttributes;
  return block;
}

Bytes EncodeSettingsBlock(const SettingsBlock& block) {
  Bytes out(SettingsBlockSize);
  std::memcpy(out.data(), &block, SettingsBlockSize);
  WriteU32(out.data(), static_cast<uint32_t>(block.ArchiveOffset));  // little-endian whatever the host's order
  return out;
}

Bytes ReadStub(const std::string& stubPath) {
  ReadableFile stub(stubPath);
  if (!stub.IsOpen()) FailOn(stubPath, "cannot open the stub");
  const std::optional<os::FileStatus> status = stub.Status();
  if (!status || status->Kind != os::FileKind::File) throw std::runtime_error(stubPath + ": the stub is not a regular file");
  if (!FitsStubLength(status->Size)) throw std::runtime_error(stubPath + ": " + StubLengthProblem(status->Size));
  Bytes bytes(status->Size);
  size_t done = 0;
  while (done < bytes.size()) {
    const int64_t got = stub.ReadSome(bytes.data() + done, bytes.size() - done);
    if (got < 0) FailOn(stubPath, "cannot read the stub");
    if (got == 0) throw std::runtime_error(stubPath + ": the stub changed while it was read");
    done += static_cast<size_t>(got);
  }
  return bytes;
}

InstallerWriter::InstallerWriter(const Bytes& stub, const std::string& outputPath, const InstallerSettings& settings)
    : OutputPath(outputPath), StubLength(stub.size()) {
  if (!FitsStubLength(StubLength)) throw std::runtime_error(outputPath + ": " + StubLengthProblem(StubLength));
  // Settings first: a field that does not fit must fail before any file is created.
  const Bytes block = EncodeSettingsBlock(MakeSettingsBlock(settings, static_cast<int32_t>(StubLength)));
  try {
    Sum.emplace(ParsePeImage(stub).CheckSumOffset());
  } catch (const std::runtime_error&) {
    // Not every stub is a PE image the builder can read; such a one keeps its bytes as they are.
  }

  File = os::CreateTemporaryBeside(outputPath, &TempPath);
  if (!IsOpenFile(File)) FailOn(outputPath, "cannot create a temporary file beside it");
  Cleanup = std::make_unique<InterruptCleanup>(TempPath);
  try {
    Append(stub.data(), SettingsBlockOffset);
    Append(block.data(), block.size());
    Append(stub.data() + SettingsBlockEnd, stub.size() - SettingsBlockEnd);
  } catch (...) {
    os::Close(File);
    File = NoFile;
    os::RemoveFile(TempPath);
    throw;
  }
}

InstallerWriter::~InstallerWriter() {
  if (IsOpenFile(File)) os::Close(File);
  if (!Committed) os::RemoveFile(TempPath);
}

void InstallerWriter::Append(const uint8_t* data, size_t length) {
  WriteAll(File, data, length, OutputPath, TempPath);
  if (Sum) Sum->Add({data, length});
  Written += length;
  Extent = std::max(Extent, Written);
}

uint64_t InstallerWriter::Reserve(size_t size) {
  const uint64_t at = Written - StubLength;
  const Bytes zeros(size, 0);
  Append(zeros.data(), zeros.size());
  return at;
}

void InstallerWriter::Fill(uint64_t archivePosition, const Bytes& data) {
  const uint64_t at = StubLength + archivePosition;
  if (at + data.size() > Written) throw std::logic_error("fill beyond what was written");
  if (!os::WriteAt(File, data.data(), data.size(), at)) FailOn(OutputPath, "cannot write " + TempPath);
  if (Sum) Sum->Fill(at, data);
  ++Fills;
}

void InstallerWriter::RewindTo(const Mark& mark) {
  // A fill behind the mark would be lost from the checksum restored with it.
  if (mark.Fills != Fills || mark.Size > Written) throw std::logic_error("rewind past a fill or forward");
  if (os::Seek(File, static_cast<int64_t>(mark.Size), SeekOrigin::Start) == -1)
    FailOn(OutputPath, "cannot seek in " + TempPath);
  Written = mark.Size;
  Sum = mark.Sum;
}

void InstallerWriter::Commit() {
  if (Extent > Written) throw std::logic_error("a rewind left bytes behind the installer's end");
  if (Sum) {
    uint8_t value[4];
    WriteU32(value, Sum->Value());
    if (!os::WriteAt(File, value, sizeof value, Sum->Field())) FailOn(OutputPath, "cannot write " + TempPath);
  }
  if (!os::Flush(File)) FailOn(OutputPath, "cannot flush " + TempPath);
  const FileHandle file = File;
  File = NoFile;
  if (!os::Close(file)) FailOn(OutputPath, "cannot close " + TempPath);
  if (!os::RenameOver(TempPath, OutputPath)) FailOn(OutputPath, "cannot replace");
  Committed = true;
  Cleanup.reset();
}
