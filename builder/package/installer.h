// Makes an installer file: the stub copied, its settings block filled in, the archive appended, the PE checksum
// set, all or nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "encoder/bytes.h"
#include "format/format.h"
#include "identity/pe_image.h"
#include "platform/host/interrupt_cleanup.h"
#include "platform/platform.h"

// The settings a user chooses; the archive offset is the installer writer's business.
struct InstallerSettings {
  std::string Title;          // at most 40 bytes
  std::string InstallTitle;   // at most 40 bytes
  std::string InstallDir;     // at most 255 bytes
  std::string Command;        // at most 255 bytes
  uint8_t SettingsFlags = 0;
  uint8_t RestoreAttributes = 0;
};

// Throws std::invalid_argument naming the field that does not fit.
SettingsBlock MakeSettingsBlock(const InstallerSettings& settings, int32_t archiveOffset);
// The block's 603 bytes as they stand in the file (integers little-endian).
Bytes EncodeSettingsBlock(const SettingsBlock& block);

// The stub file's bytes; throws std::runtime_error naming it when it cannot be read, is not a regular file, or is
// too short for the settings block or too long for a signed 32-bit archive offset.
Bytes ReadStub(const std::string& stubPath);

// Writes into a temporary file beside the output and renames it over the output on Commit; a writer destroyed
// without Commit removes its temporary file, and so does an interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl+C) while it
// lives. Every failure
// throws std::runtime_error naming the output (with the temporary file it was writing).
class InstallerWriter {
 public:
  // Writes the stub with the settings block at offset 512 and ArchiveOffset = the stub's length; the archive's
  // bytes then follow through Append. Throws std::invalid_argument, before any file is made, for a setting that
  // does not fit.
  InstallerWriter(const Bytes& stub, const std::string& outputPath, const InstallerSettings& settings);
  ~InstallerWriter();
  InstallerWriter(const InstallerWriter&) = delete;
  InstallerWriter& operator=(const InstallerWriter&) = delete;

  void Append(const uint8_t* data, size_t length);
  void Append(const Bytes& data) { Append(data.data(), data.size()); }
  // Appends size zero bytes, to be filled once their value is known (a header, the check word); returns their
  // position from the archive's start.
  uint64_t Reserve(size_t size);
  // Fills bytes that Reserve left zero, each once; archivePosition counts from the archive's start.
  void Fill(uint64_t archivePosition, const Bytes& data);

  // A place in the installer that writing can return to.
  struct Mark {
    uint64_t Size;
    std::optional<PeChecksum> Sum;
    uint64_t Fills;
  };
  Mark MarkHere() const { return {Written, Sum, Fills}; }
  // Drops what was appended behind mark; what is appended next takes its place and must cover it, for the file is
  // not cut short. Nothing may have been filled since mark.
  void RewindTo(const Mark& mark);

  const std::string& Output() const { return OutputPath; }
  uint64_t ArchiveOffset() const { return StubLength; }
  uint64_t Size() const { return Written; }
  // Puts the checksum of a PE stub's optional header, summed over the whole installer as it was written, in place,
  // then the installer in place of the output.
  void Commit();

 private:
  std::string OutputPath;
  std::string TempPath;
  FileHandle File = NoFile;
  std::unique_ptr<InterruptCleanup> Cleanup;
  uint64_t StubLength = 0;
  uint64_t Written = 0;
  uint64_t Extent = 0;  // the most ever written, which a rewind leaves behind
  uint64_t Fills = 0;
  std::optional<PeChecksum> Sum;  // of every byte written; none when the stub is no PE image
  bool Committed = false;
};
