// Reads a file that the folder scan found, piece by piece, and notices when it is no longer what the scan saw.
#include "package/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

SourceFile::SourceFile(const std::string& path, uint64_t expectedSize) : Path(path), Remaining(expectedSize) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; it means nothing for a regular file.
  File = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (File < 0) throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
  struct stat info {};
  if (fstat(File, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(File);
    throw std::runtime_error(path + ": no longer a regular file");
  }
}

SourceFile::~SourceFile() { close(File); }

void SourceFile::Changed() const { throw std::runtime_error(Path + ": the file changed while it was read"); }

size_t SourceFile::ReadSome(uint8_t* into, size_t size) {
  for (;;) {
    const ssize_t got = read(File, into, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw std::runtime_error(Path + ": cannot read: " + std::strerror(errno));
  }
}

void SourceFile::Read(Bytes& out, size_t most) {
  out.resize(static_cast<size_t>(std::min<uint64_t>(most, Remaining)));
  for (size_t filled = 0; filled < out.size();) {
    const size_t got = ReadSome(out.data() + filled, out.size() - filled);
    if (got == 0) Changed();
    filled += got;
  }
  Remaining -= out.size();
  uint8_t probe;
  if (Remaining == 0 && ReadSome(&probe, 1) != 0) Changed();
}
