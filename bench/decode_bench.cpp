// Decodes every entry of an LZH archive with our core into a sink file, checking each data crc: the
// decode benchmark's counterpart of `lhasa pq` and `7zz e -so`. Headers are read in place, as the walk
// reads them, so the archive is streamed once from the file. An OUTPUT of "-" drops the data unwritten
// and unchecked, which times the decoder without the sink.
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/entry_header.h"
#include "common/text.h"
#include "decode/decoder.h"
#include "format/crc16.h"
#include "format/format.h"
#include "platform/host/host_control.h"
#include "state/work_area.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: decode_bench ARCHIVE OUTPUT\n");
    return 2;
  }
  host::Reset();
  auto area = std::make_unique<WorkArea>();
  Work = area.get();
  CopyText(Work->ModulePath, argv[1], sizeof Work->ModulePath);
  CopyText(Work->OutputPath, argv[2], sizeof Work->OutputPath);
  BuildCrcTable(Work->CrcTable);
  Work->ArchiveFile = OpenFileForReading(argv[1]);
  const bool dropOutput = std::strcmp(argv[2], "-") == 0;
  Work->OutputFile = dropOutput ? NoFile : CreateOutputFile(argv[2]);
  Work->CaptureMode = CaptureNone;
  if (!IsOpenFile(Work->ArchiveFile) || (!dropOutput && !IsOpenFile(Work->OutputFile))) {
    std::fprintf(stderr, "decode_bench: cannot open the files\n");
    return 2;
  }
  static uint8_t header[65536];
  int failures = 0;
  for (;;) {
    if (ReadFile(Work->ArchiveFile, header, 2) != 2) break;
    const uint16_t headerSize = ReadU16(header);
    if (headerSize < FixedHeaderSize) break;
    if (ReadFile(Work->ArchiveFile, header + 2, headerSize - 2u) != headerSize - 2) {
      std::fprintf(stderr, "decode_bench: short header\n");
      return 2;
    }
    ParseEntryHeader(header, headerSize, &Work->Entry);
    Work->InputPos = 0xFFFFFFFF;
    const char method = MethodChar(Work->Entry);
    if (method == MethodDirectory) continue;
    if (method == MethodStored) {
      CopyStored(Work->Entry.UncompressedSize);
    } else {
      DecodeEntry();
    }
    if (!dropOutput && Work->RunningCrc != Work->Entry.DataCrc) {
      std::fprintf(stderr, "decode_bench: CRC ERROR\n");
      ++failures;
    }
  }
  if (!dropOutput) CloseOutputFile(Work->OutputFile);
  CloseReadFile(Work->ArchiveFile);
  return failures == 0 ? 0 : 1;
}
