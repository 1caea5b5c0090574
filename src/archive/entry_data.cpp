// The data step of one entry: decoding it into the output sink, or passing over it, and positioning the
// archive at the next header either way.
#include "archive/entry_data.h"

#include "decode/decoder.h"
#include "format/format.h"
#include "state/errors.h"
#include "state/work_area.h"

namespace {

// Moves the archive position to the end of the current entry's data, which begins at dataStart.
// The target is computed in 64 bits: a huge size must not wrap into a backward seek that re-reads a header.
bool SeekPastEntryData(int32_t dataStart) {
  const uint64_t target = static_cast<uint64_t>(dataStart) + Work->Entry.CompressedSize;
  if (target > Work->ArchiveLength) return ReportUnexpectedEof();
  if (SeekFile(Work->ArchiveFile, static_cast<int32_t>(target), SeekOrigin::Start) == -1) return ReportReadError();
  return true;
}

}  // namespace

bool DecodeEntryData() {
  const int32_t dataStart = SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current);
  if (dataStart == -1) return ReportReadError();
  Work->RunningCrc = 0;
  Work->InputPos = InputBufferEmpty;
  const char method = MethodChar(Work->Entry);
  if (method == MethodStored) {
    CopyStored(Work->Entry.UncompressedSize);
  } else if (method != MethodDirectory) {
    DecodeEntry();
  }
  // A stream may end before the compressed size, and a stored copy reads the uncompressed size: the next
  // header follows the data by its compressed size, wherever the decoding stopped.
  return SeekPastEntryData(dataStart);
}

bool SkipEntryData() {
  const int32_t current = SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current);
  if (current == -1) return ReportReadError();
  return SeekPastEntryData(current);
}
