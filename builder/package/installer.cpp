// Makes an installer file: the stub copied, its settings block filled in, the archive appended, the PE checksum
// set, all or nothing.
#include "package/installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "identity/pe_image.h"

namespace {

constexpr size_t TitleMax = sizeof(SettingsBlock::TitleField) - 1;
constexpr size_t InstallTitleMax = sizeof(SettingsBlock::InstallTitleField) - 1;
constexpr size_t InstallDirMax = sizeof(SettingsBlock::InstallDir) - 1;
constexpr size_t CommandMax = sizeof(SettingsBlock::Command) - 1;
constexpr uint64_t StubMinimumLength = SettingsBlockOffset + SettingsBlockSize;
constexpr size_t CopyChunk = 1 << 16;

[[noreturn]] void FailOn(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

template <size_t N>
void PutText(char (&field)[N], const std::string& value, const char* name) {
  if (value.size() > N - 1)
    throw std::invalid_argument(std::string(name) + " is " + std::to_string(value.size()) + " bytes, at most " +
                                std::to_string(N - 1) + " fit");
  if (value.find('\0') != std::string::npos) throw std::invalid_argument(std::string(name) + " holds a zero byte");
  std::memcpy(field, value.data(), value.size());
}

void WriteAll(int file, const uint8_t* data, size_t length, const std::string& output, const std::string& temporary) {
  while (length > 0) {
    const ssize_t done = write(file, data, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) FailOn(output, "cannot write " + temporary);
    data += done;
    length -= static_cast<size_t>(done);
  }
}

bool FitsStubLength(uint64_t length) { return length >= StubMinimumLength && length <= INT32_MAX; }

std::string StubLengthProblem(uint64_t length) {
  return "the stub is " + std::to_string(length) + " bytes; it must hold the settings block (at least " +
         std::to_string(StubMinimumLength) + " bytes) and its length must fit a signed 32-bit archive offset";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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
  const int stub = open(stubPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (stub < 0) FailOn(stubPath, "cannot open the stub");
  struct stat stubStat {};
  if (fstat(stub, &stubStat) != 0 || !S_ISREG(stubStat.st_mode)) {
    close(stub);
    errno = EINVAL;
    FailOn(stubPath, "the stub is not a regular file");
  }
  const uint64_t length = static_cast<uint64_t>(stubStat.st_size);
  if (!FitsStubLength(length)) {
    close(stub);
    throw std::runtime_error(stubPath + ": " + StubLengthProblem(length));
  }
  Bytes bytes(length);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(stub, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error = errno;
      close(stub);
      errno = error;
      if (got < 0) FailOn(stubPath, "cannot read the stub");
      throw std::runtime_error(stubPath + ": the stub changed while it was read");
    }
    done += static_cast<size_t>(got);
  }
  close(stub);
  return bytes;
}

InstallerWriter::InstallerWriter(const Bytes& stub, const std::string& outputPath, const InstallerSettings& settings)
    : OutputPath(outputPath), StubLength(stub.size()) {
  if (!FitsStubLength(StubLength)) throw std::runtime_error(outputPath + ": " + StubLengthProblem(StubLength));
  // Settings first: a field that does not fit must fail before any file is created.
  const Bytes block = EncodeSettingsBlock(MakeSettingsBlock(settings, static_cast<int32_t>(StubLength)));
  try {
    CheckSumOffset = ParsePeImage(stub).CheckSumOffset();
  } catch (const std::runtime_error&) {
    // Not every stub is a PE image the builder can read; such a one keeps its bytes as they are.
  }

  TempPath = FolderOf(outputPath) + "/.mksfx-XXXXXX";
  File = mkstemp(TempPath.data());
  if (File < 0) FailOn(outputPath, "cannot create a temporary file beside it");
  Cleanup = std::make_unique<InterruptCleanup>(TempPath);
  try {
    // mkstemp creates the file private; give it the permissions an ordinary new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(File, 0666 & ~mask) != 0) FailOn(outputPath, "cannot set the permissions of " + TempPath);
    WriteAll(File, stub.data(), SettingsBlockOffset, outputPath, TempPath);
    WriteAll(File, block.data(), block.size(), outputPath, TempPath);
    WriteAll(File, stub.data() + StubMinimumLength, stub.size() - StubMinimumLength, outputPath, TempPath);
    Written = StubLength;
  } catch (...) {
    close(File);
    unlink(TempPath.c_str());
    throw;
  }
}

InstallerWriter::~InstallerWriter() {
  if (File >= 0) close(File);
  if (!Committed) unlink(TempPath.c_str());
}

void InstallerWriter::Append(const uint8_t* data, size_t length) {
  WriteAll(File, data, length, OutputPath, TempPath);
  Written += length;
}

void InstallerWriter::PatchArchive(uint64_t archivePosition, const Bytes& data) {
  const uint64_t at = StubLength + archivePosition;
  if (at + data.size() > Written) throw std::logic_error("patch beyond what was written");
  if (pwrite(File, data.data(), data.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(data.size()))
    FailOn(OutputPath, "cannot write " + TempPath);
}

void InstallerWriter::WriteCheckSum(uint32_t offset) {
  PeChecksum sum(offset);
  Bytes chunk(CopyChunk);
  for (uint64_t at = 0; at < Written;) {
    const ssize_t got = pread(File, chunk.data(), std::min<uint64_t>(chunk.size(), Written - at), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) FailOn(OutputPath, "cannot read back " + TempPath);
    sum.Add({chunk.data(), static_cast<size_t>(got)});
    at += static_cast<uint64_t>(got);
  }
  uint8_t value[4];
  WriteU32(value, sum.Value());
  if (pwrite(File, value, sizeof value, offset) != static_cast<ssize_t>(sizeof value))
    FailOn(OutputPath, "cannot write " + TempPath);
}

void InstallerWriter::Commit() {
  if (CheckSumOffset) WriteCheckSum(*CheckSumOffset);
  if (fsync(File) != 0) FailOn(OutputPath, "cannot flush " + TempPath);
  const int file = File;
  File = -1;
  if (close(file) != 0) FailOn(OutputPath, "cannot close " + TempPath);
  if (rename(TempPath.c_str(), OutputPath.c_str()) != 0) FailOn(OutputPath, "cannot replace");
  Committed = true;
  Cleanup.reset();
}

void WriteInstaller(const std::string& stubPath, const std::string& outputPath, const InstallerSettings& settings,
                    const Bytes& archive) {
  InstallerWriter writer(ReadStub(stubPath), outputPath, settings);
  writer.Append(archive);
  writer.Commit();
}
