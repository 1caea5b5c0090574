// Reads a file that the folder scan found, piece by piece, and notices when it is no longer what the scan saw.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "encoder/bytes.h"
#include "platform/host/readable_file.h"

class SourceFile {
 public:
  // Opens path, which must still be a regular file; a FIFO or device put in its place is refused, never waited on.
  // Throws std::runtime_error naming the path.
  SourceFile(const std::string& path, uint64_t expectedSize);
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Reads the next bytes into out, at most most of them; out is empty once the expected size has been read, and
  // then the file must end there. Throws when the file ends early or goes on.
  void Read(Bytes& out, size_t most);
  uint64_t Left() const { return Remaining; }

 private:
  [[noreturn]] void Changed() const;
  size_t ReadSome(uint8_t* into, size_t size);

  std::string Path;
  ReadableFile File;
  uint64_t Remaining;
};
