// Round-trips the builder's encoder through the stub's decoder: entries cut from the input are compressed as the
// packer compresses them, with the method, level, chunk size, thread count and solid order the input chooses, and
// the stub's data step, reading strictly, must give back every entry's bytes and crc, and leave its window after
// each entry as the builder's model of it, which solid archives stand on, says.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/entry_data.h"
#include "encoder/chunked_compression.h"
#include "encoder/solid_window.h"
#include "format/crc16.h"
#include "format/format.h"
#include "package/solid_order.h"
#include "platform/host/host_control.h"
#include "state/work_area.h"

namespace {

// The input: four choice bytes, then for each entry but the last a name byte and a 16-bit length, then the
// bytes the entries are cut from (the last takes the rest).
struct Choices {
  uint8_t codec;    // bits 0-1 method (stored, lh5, lh6, lh7), 2-3 level (fast, normal, best, normal), 4 solid,
                    // 5-7 entries - 1
  uint8_t chunk;    // 0: the builder's chunk size; else (low nibble + 1) << high nibble bytes
  uint8_t feeding;  // bits 0-1 threads - 1, 2-3 copies of its bytes each entry holds (0 as 1), 4-7 the pieces
                    // they are added in: 32,768 bytes halved that many times
  uint8_t lastName;
};

// Entries beyond the window and the chunks show the wraps and joins. Each chunk costs the best level milliseconds
// before its first byte, so a bound on their number keeps each run short.
constexpr size_t MaxChunks = 4;

struct Entry {
  SourceItem Item;  // for the solid order: a name from the name byte, the size, a folder or not
  Bytes Data;
};

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "encoder round trip: %s\n", what);
  std::abort();
}

// Folders a, b and c, or files of those names with the extensions "", ".txt", ".bin" and ".dat": kinds that the
// solid order groups.
SourceItem ItemOf(uint8_t name, size_t index, size_t size) {
  static const char* const Extensions[] = {"", ".txt", ".bin", ".dat"};
  SourceItem item;
  item.SourcePath = std::to_string(index);
  item.IsDirectory = (name & 0x30) == 0x30;
  const std::string base(1, static_cast<char>('a' + name % 3));
  if (item.IsDirectory) {
    item.DirName = base + "\xFF";
  } else {
    item.FileName = base + Extensions[(name >> 2) & 3];
    item.Size = size;
  }
  return item;
}

std::vector<Entry> CutEntries(const uint8_t* data, size_t size, const Choices& choices) {
  const size_t count = (choices.codec >> 5) + 1u;
  const size_t copies = std::max((choices.feeding >> 2) & 3, 1);
  std::vector<uint8_t> names;
  std::vector<size_t> lengths;
  while (names.size() + 1 < count && size >= 3) {
    names.push_back(data[0]);
    lengths.push_back(data[1] | size_t{data[2]} << 8);
    data += 3;
    size -= 3;
  }
  names.push_back(choices.lastName);
  lengths.push_back(size);
  std::vector<Entry> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t length = std::min(lengths[i], size);
    Entry entry;
    for (size_t copy = 0; copy < copies; ++copy) entry.Data.insert(entry.Data.end(), data, data + length);
    entry.Item = ItemOf(names[i], i, entry.Data.size());
    if (entry.Item.IsDirectory) entry.Data.clear();
    entries.push_back(std::move(entry));
    data += length;
    size -= length;
  }
  return entries;
}

// The order the packer writes them in: the solid order for a solid archive, else as given. It must be a
// permutation.
std::vector<const Entry*> PackingOrder(const std::vector<Entry>& entries, bool solid) {
  std::vector<SourceItem> items;
  for (const Entry& entry : entries) items.push_back(entry.Item);
  if (solid) items = SolidOrder(std::move(items));
  Check(items.size() == entries.size(), "the solid order lost or added entries");
  std::vector<const Entry*> order;
  std::vector<bool> taken(entries.size());
  for (const SourceItem& item : items) {
    const size_t index = std::stoul(item.SourcePath);
    Check(!taken[index], "the solid order repeats an entry");
    taken[index] = true;
    order.push_back(&entries[index]);
  }
  return order;
}

ThreadPool& PoolOf(unsigned threads) {
  static std::unique_ptr<ThreadPool> pools[4];
  if (!pools[threads - 1]) pools[threads - 1] = std::make_unique<ThreadPool>(threads);
  return *pools[threads - 1];
}

// One entry's stream as the packer makes it: its bytes added in pieces, the chunks joined bit-exactly.
Bytes Compress(const Bytes& data, const EncoderSettings& settings, ThreadPool& pool, size_t piece,
               const Bytes& history) {
  ChunkedCompression compression(settings, pool, nullptr, history);
  for (size_t at = 0; at < data.size(); at += piece)
    compression.Add(data.data() + at, std::min(piece, data.size() - at));
  compression.Close();
  BitString stream;
  while (compression.HasSent()) AppendBits(stream, compression.TakeNext().Bits);
  return stream.Data;
}

struct Packed {
  const Entry* Source;
  char Method;
  uint32_t At;  // of its data in the archive
  uint32_t Size;
};

const std::string& Scratch() {
  static const std::string path = "/dev/shm/encoder-roundtrip-fuzz-" + std::to_string(getpid());
  return path;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "the scratch file cannot be written");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  Check(file != nullptr, "the decoded file cannot be read");
  uint8_t buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

[[noreturn]] void EndedByTheStub(int) {
  for (const host::RecordedMessage& message : host::Messages()) std::fprintf(stderr, "%s\n", message.text.c_str());
  Check(false, "the stub ended the run");
  std::abort();
}

// The stub's data step over each entry in order, from start-up's zeroed window, into a file; windows holds the
// window the builder expects after each.
void Decode(const std::vector<Packed>& packed, const std::string& archive, const std::vector<Bytes>& windows) {
  static WorkArea area;
  area = WorkArea{};
  Work = &area;
  host::Reset();
  host::SetStrictReading(true);
  host::SetEndProcessHook(EndedByTheStub);
  uint16_t crcTable[256];
  BuildCrcTable(crcTable);
  std::snprintf(Work->ModulePath, sizeof Work->ModulePath, "%s", archive.c_str());
  const std::string output = Scratch() + "/entry";
  std::snprintf(Work->OutputPath, sizeof Work->OutputPath, "%s", output.c_str());
  Work->ArchiveFile = OpenFileForReading(archive.c_str());
  Check(IsOpenFile(Work->ArchiveFile), "the archive cannot be opened");
  Work->ArchiveLength = static_cast<uint32_t>(SeekFile(Work->ArchiveFile, 0, SeekOrigin::End));
  SeekFile(Work->ArchiveFile, 0, SeekOrigin::Start);
  for (size_t i = 0; i < packed.size(); ++i) {
    const Packed& entry = packed[i];
    const Bytes& data = entry.Source->Data;
    Work->Entry = EntryHeader{};
    std::memcpy(Work->Entry.MethodId, "-lh?-", sizeof Work->Entry.MethodId);
    Work->Entry.MethodId[MethodCharOffset - MethodIdOffset] = entry.Method;
    Work->Entry.CompressedSize = entry.Size;
    Work->Entry.UncompressedSize = static_cast<uint32_t>(data.size());
    Work->OutputFile = CreateOutputFile(output.c_str());
    Check(IsOpenFile(Work->OutputFile), "the output cannot be made");
    Check(DecodeEntryData(), "the data step failed");
    CloseOutputFile(Work->OutputFile);
    Work->OutputFile = NoFile;
    Check(SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current) == static_cast<int32_t>(entry.At + entry.Size),
          "the data step left the archive elsewhere than behind the entry");
    if (entry.Method != MethodDirectory) {
      Check(ReadBytes(output) == data, "an entry decoded to other bytes");
      Check(Work->RunningCrc == UpdateCrc(crcTable, 0, data.data(), static_cast<uint32_t>(data.size())),
            "the running crc differs");
    }
    Check(std::memcmp(Work->Window, windows[i].data(), SolidWindow::Size) == 0,
          "the stub's window differs from the builder's model of it");
  }
  CloseReadFile(Work->ArchiveFile);
  Work = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Choices choices{};
  if (size < sizeof choices) return 0;
  std::memcpy(&choices, data, sizeof choices);
  const std::vector<Entry> entries = CutEntries(data + sizeof choices, size - sizeof choices, choices);

  static const char Methods[] = {MethodStored, '5', '6', '7'};
  static const LzhLevel Levels[] = {LzhLevel::Fast, LzhLevel::Normal, LzhLevel::Best, LzhLevel::Normal};
  EncoderSettings settings;
  settings.MethodDigit = Methods[choices.codec & 3];
  settings.Level = Levels[(choices.codec >> 2) & 3];
  settings.Solid = (choices.codec & 0x10) != 0;
  size_t largest = 0;
  for (const Entry& entry : entries) largest = entry.Data.size() > largest ? entry.Data.size() : largest;
  settings.ChunkSize = choices.chunk == 0 ? ChunkBytes : size_t((choices.chunk & 15) + 1) << (choices.chunk >> 4);
  if (settings.ChunkSize * MaxChunks < largest) settings.ChunkSize = (largest + MaxChunks - 1) / MaxChunks;
  ThreadPool& pool = PoolOf((choices.feeding & 3) + 1u);
  const size_t piece = size_t{32768} >> (choices.feeding >> 4);

  // Packed as the packer packs them: folders without data, empty files and lh0 stored, the others compressed,
  // with the window the entries before left when solid. A stream the packer would store for its size is decoded
  // all the same. Whatever the method, every entry but a folder writes its bytes into the stub's window.
  SolidWindow window;
  std::vector<Bytes> windows;
  std::vector<Packed> packed;
  Bytes archive;
  for (const Entry* entry : PackingOrder(entries, settings.Solid)) {
    const Bytes& bytes = entry->Data;
    Packed placed{entry, MethodStored, static_cast<uint32_t>(archive.size()), 0};
    if (entry->Item.IsDirectory) {
      placed.Method = MethodDirectory;
    } else if (settings.MethodDigit == MethodStored || bytes.empty()) {
      archive.insert(archive.end(), bytes.begin(), bytes.end());
    } else {
      const Bytes stream = Compress(bytes, settings, pool, piece, settings.Solid ? window.Contents() : Bytes{});
      placed.Method = settings.MethodDigit;
      archive.insert(archive.end(), stream.begin(), stream.end());
    }
    placed.Size = static_cast<uint32_t>(archive.size()) - placed.At;
    packed.push_back(placed);
    if (!entry->Item.IsDirectory) {
      window.StartEntry();
      window.Write(bytes.data(), bytes.size());
    }
    windows.push_back(window.Contents());
  }

  std::filesystem::create_directories(Scratch());
  const std::string path = Scratch() + "/archive";
  WriteBytes(path, archive);
  Decode(packed, path, windows);
  return 0;
}
