// A host file open for reading, closed when it goes: the host tools' reads of installers, stubs and sources.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/host_files.h"

class ReadableFile {
 public:
  // Opens path, following links and never waiting on a FIFO; IsOpen tells whether it could (os::LastProblem why).
  explicit ReadableFile(const std::string& path) : File(os::OpenForReading(path)) {}
  ~ReadableFile() {
    if (IsOpen()) os::Close(File);
  }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  bool IsOpen() const { return IsOpenFile(File); }
  std::optional<os::FileStatus> Status() const { return os::StatusOf(File); }
  // The next bytes, at most count of them: how many were read, 0 at the end, -1 on failure.
  int64_t ReadSome(void* buffer, size_t count) { return os::ReadSome(File, buffer, count); }
  // Fills buffer from offset on; false when the file ends first or a read fails.
  bool ReadAllAt(void* buffer, size_t count, uint64_t offset) {
    auto* into = static_cast<uint8_t*>(buffer);
    while (count > 0) {
      const int64_t got = os::ReadAt(File, into, count, offset);
      if (got <= 0) return false;
      into += got;
      count -= static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    return true;
  }

 private:
  FileHandle File;
};
