// Reads a file that the folder scan found, piece by piece, and notices when it is no longer what the scan saw.
#include "package/source_file.h"

#include <algorithm>
#include <stdexcept>

SourceFile::SourceFile(const std::string& path, uint64_t expectedSize)
    : Path(path), File(path), Remaining(expectedSize) {
  // The host never waits on a FIFO put in the file's place: it opens, and is refused here.
  if (!File.IsOpen()) throw std::runtime_error(path + ": cannot open: " + os::LastProblem());
  const std::optional<os::FileStatus> status = File.Status();
  if (!status || status->Kind != os::FileKind::File) throw std::runtime_error(path + ": no longer a regular file");
}

void SourceFile::Changed() const { throw std::runtime_error(Path + ": the file changed while it was read"); }

size_t SourceFile::ReadSome(uint8_t* into, size_t size) {
  const int64_t got = File.ReadSome(into, size);
  if (got < 0) throw std::runtime_error(Path + ": cannot read: " + os::LastProblem());
  return static_cast<size_t>(got);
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
