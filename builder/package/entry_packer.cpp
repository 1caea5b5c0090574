// Streams the entries of a new archive into the installer in their order: each file read in pieces and compressed
// on the pool while later ones are read, its header's place reserved first and filled once its data is known.
#include "package/entry_packer.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "encoder/chunked_compression.h"
#include "encoder/solid_window.h"
#include "format/crc16.h"
#include "format/format.h"
#include "package/source_file.h"

namespace {

constexpr auto ReportWait = std::chrono::milliseconds(200);
constexpr size_t StoredPiece = size_t{1} << 20;

bool IsDirectory(const PackSource& source) { return source.Entry.MethodId == "-lhd-"; }

std::string NameOf(const LzhEntry& entry) {
  std::string name = entry.DirName.value_or("") + entry.FileName.value_or("");
  for (char& c : name)
    if (c == '\xFF') c = '/';
  return name;
}

uint16_t UpdateCrc(uint16_t crc, std::span<const uint8_t> piece) {
  return UpdateCrcWide(crc, piece.data(), static_cast<uint32_t>(piece.size()));
}

// A source's bytes in pieces: a file read from disk, or an entry made in memory in one piece.
class SourceReader {
 public:
  explicit SourceReader(const PackSource& source) : Source(source) {
    if (!source.Path.empty()) File.emplace(source.Path, source.Size);
  }
  // The next piece of at most most bytes; empty at the end.
  std::span<const uint8_t> Next(size_t most) {
    if (File) {
      File->Read(Buffer, most);
      return Buffer;
    }
    const Bytes& data = Source.Entry.Data;
    const size_t piece = std::min(most, data.size() - Given);
    const std::span<const uint8_t> result(data.data() + Given, piece);
    Given += piece;
    return result;
  }

 private:
  const PackSource& Source;
  std::optional<SourceFile> File;
  Bytes Buffer;
  size_t Given = 0;
};

bool IsInstallersOwn(const PackSource& source) {
  const std::string name = NameOf(source.Entry);
  return name == "!" || name == "$";
}

// A solid installer decodes only with its own entries, the "$" script and the "!" question, ahead of every other.
// Its scan pass decodes those two and passes over all else; its extract pass passes over those two and decodes all
// else; and it never clears its window, not between entries nor between the passes. So the scan leaves in the
// window what the "$" and "!" entries wrote, and the extract pass's first file finds it there, as the encoder,
// which primes each entry with the window as all entries before left it, expects. An own entry behind a file would
// be decoded in the scan against a window without that file's bytes, and every file behind it would miss the own
// entry's bytes in the extract pass.
void CheckOwnEntriesFirst(const std::vector<PackSource>& sources) {
  const auto firstOther = std::find_if_not(sources.begin(), sources.end(), IsInstallersOwn);
  if (std::any_of(firstOther, sources.end(), IsInstallersOwn))
    throw std::logic_error("a solid installer's \"$\" and \"!\" entries must come before all others");
}

// An entry read, or being read, into its compression, and not yet written.
struct InFlight {
  size_t Index;
  std::unique_ptr<ChunkedCompression> Compression;
  uint16_t Crc = 0;  // of the bytes read so far
};

class Packer {
 public:
  Packer(const std::vector<PackSource>& sources, const PackOptions& options, ThreadPool& pool,
         const PackProgressCallback& progress, InstallerWriter& writer)
      : Sources(sources), Options(options), Pool(pool), Progress(progress), Writer(writer) {}

  PackedEntries Run() {
    if (Options.Encoder.Solid) CheckOwnEntriesFirst(Sources);
    PackedEntries packed;
    for (size_t i = 0; i < Sources.size(); ++i) {
      const PackSource& source = Sources[i];
      const Written written = IsDirectory(source) ? WriteDirectory(source)
                              : Compresses(source) ? WriteCompressed(i)
                                                   : WriteStored(source);
      packed.CheckWord ^= written.Crc;
      ++packed.Entries;
      ++Done.EntriesDone;
      Done.InputOfDone += source.Size;
      Done.StoredOfDone += written.DataBytes;
      Report();
    }
    return packed;
  }

 private:
  struct Written {
    uint16_t Crc;
    uint64_t DataBytes;
  };

  void Report() {
    if (!Progress) return;
    Done.BytesDone = BytesDone.load();
    Progress(Done);
  }

  bool Compresses(const PackSource& source) const {
    return !IsDirectory(source) && Options.Encoder.MethodDigit != '0' && source.Size > 0;
  }

  uint64_t ArchivePosition() const { return Writer.Size() - Writer.ArchiveOffset(); }

  void Append(const uint8_t* data, size_t size, const PackSource& source) {
    CheckInstallerSize(Writer, size, NameOf(source.Entry));
    Writer.Append(data, size);
  }

  // Reserves the header's place while the data's facts are still open; returns where it starts.
  uint64_t ReserveHeader(const PackSource& source) {
    const size_t size = EncodeHeader(source.Entry, DataFacts{}).size();
    CheckInstallerSize(Writer, size, NameOf(source.Entry));
    return Writer.Reserve(size);
  }

  void CompleteHeader(const PackSource& source, uint64_t at, bool packed, const DataFacts& facts) {
    LzhEntry entry = source.Entry;
    entry.MethodId = MethodIdFor(Options.Encoder, packed);
    Writer.Fill(at, EncodeHeader(entry, facts));
  }

  Written WriteDirectory(const PackSource& source) {
    const Bytes header = EncodeHeader(source.Entry, DataFacts{});
    Append(header.data(), header.size(), source);
    return {0, 0};
  }

  // Appends the source's bytes as they are; returns their crc. expectedCrc is that of an earlier reading, which
  // this one must match.
  uint16_t CopyData(const PackSource& source, std::optional<uint16_t> expectedCrc) {
    SourceReader reader(source);
    uint16_t crc = 0;
    for (std::span<const uint8_t> piece = reader.Next(StoredPiece); !piece.empty(); piece = reader.Next(StoredPiece)) {
      crc = UpdateCrc(crc, piece);
      Append(piece.data(), piece.size(), source);
      if (!expectedCrc) BytesDone += piece.size();
    }
    if (expectedCrc && crc != *expectedCrc) throw std::runtime_error(source.Path + ": the file changed while it was read");
    return crc;
  }

  Written WriteStored(const PackSource& source) {
    // The stored size is known: an installer that cannot hold it is refused before gigabytes are copied.
    CheckInstallerSize(Writer, EncodeHeader(source.Entry, DataFacts{}).size() + source.Size, NameOf(source.Entry));
    const uint64_t headerAt = ReserveHeader(source);
    const uint16_t crc = CopyData(source, std::nullopt);
    const auto size = static_cast<uint32_t>(source.Size);
    CompleteHeader(source, headerAt, false, {size, size, crc});
    return {crc, source.Size};
  }

  Written WriteCompressed(size_t index) {
    const PackSource& source = Sources[index];
    while (Flying.empty())
      if (!ReadPiece()) throw std::logic_error("an entry that compresses was not read");
    InFlight& flight = *Flying.front();
    if (flight.Index != index) throw std::logic_error("entries read out of order");
    const uint64_t headerAt = ReserveHeader(source);
    const uint64_t dataAt = ArchivePosition();
    const InstallerWriter::Mark dataMark = Writer.MarkHere();
    // Joined chunks rarely end on a byte: the open bits wait in tail for the next chunk.
    BitString tail;
    uint64_t bits = 0;
    bool shrinks = true;
    ChunkedCompression& compression = *flight.Compression;
    for (;;) {
      ReadAhead();
      if (!compression.HasSent()) {
        if (compression.Closed()) break;
        ReadPiece();  // this entry is the one being read, and the next chunk needs its input
        continue;
      }
      while (!compression.WaitNext(ReportWait)) Report();
      const uint64_t heldBefore = compression.HeldBytes();
      const EncodedChunk chunk = compression.TakeNext();
      Recount(heldBefore, compression);
      if (!shrinks) continue;
      bits += chunk.Bits.Bits;
      // Stored as soon as the stream is known to be no smaller: what was written of it is then written over.
      if (!Shrinks(bits, source.Size)) {
        shrinks = false;
        continue;
      }
      AppendBits(tail, chunk.Bits);
      const size_t whole = static_cast<size_t>(tail.Bits / 8);
      Append(tail.Data.data(), whole, source);
      tail.Data.erase(tail.Data.begin(), tail.Data.begin() + static_cast<std::ptrdiff_t>(whole));
      tail.Bits -= uint64_t{whole} * 8;
    }
    const uint16_t crc = flight.Crc;
    Flying.pop_front();
    const auto size = static_cast<uint32_t>(source.Size);
    if (!shrinks) {
      Writer.RewindTo(dataMark);
      CopyData(source, crc);
      CompleteHeader(source, headerAt, false, {size, size, crc});
      return {crc, source.Size};
    }
    Append(tail.Data.data(), tail.Data.size(), source);
    const uint64_t packed = ArchivePosition() - dataAt;
    CompleteHeader(source, headerAt, true, {static_cast<uint32_t>(packed), size, crc});
    return {crc, packed};
  }

  // Keeps the count of input bytes held in step with a compression that held before bytes.
  void Recount(uint64_t before, const ChunkedCompression& compression) {
    Held = Held + compression.HeldBytes() - before;
  }

  // Reads on while the input held is short of the read-ahead.
  void ReadAhead() {
    while (Held < Options.ReadAhead && ReadPiece()) {
    }
  }

  // Reads the next piece of input into its entry's compression, starting the next entry that compresses when
  // the last one is read; false when every one is.
  bool ReadPiece() {
    if (!Reading) {
      while (NextToRead < Sources.size() && !Compresses(Sources[NextToRead])) ++NextToRead;
      if (NextToRead == Sources.size()) return false;
      auto flight = std::make_unique<InFlight>();
      flight->Index = NextToRead;
      flight->Compression = std::make_unique<ChunkedCompression>(
          Options.Encoder, Pool, &BytesDone, Options.Encoder.Solid ? Window.Contents() : Bytes{});
      Held += flight->Compression->HeldBytes();
      Window.StartEntry();
      Reading.emplace(Sources[NextToRead]);
      Flying.push_back(std::move(flight));
      ++NextToRead;
    }
    InFlight& flight = *Flying.back();
    ChunkedCompression& compression = *flight.Compression;
    const std::span<const uint8_t> piece = Reading->Next(Options.Encoder.ChunkSize);
    const uint64_t heldBefore = compression.HeldBytes();
    if (piece.empty()) {
      compression.Close();
      Reading.reset();
    } else {
      flight.Crc = UpdateCrc(flight.Crc, piece);
      if (Options.Encoder.Solid) Window.Write(piece.data(), piece.size());
      compression.Add(piece.data(), piece.size());
    }
    Recount(heldBefore, compression);
    return true;
  }

  const std::vector<PackSource>& Sources;
  const PackOptions& Options;
  ThreadPool& Pool;
  const PackProgressCallback& Progress;
  InstallerWriter& Writer;
  // The encoding jobs add to BytesDone from any thread.
  std::atomic<uint64_t> BytesDone{0};
  PackProgress Done;

  // Reading runs ahead of writing, over the entries that compress; Flying holds them from their first piece
  // until they are written.
  size_t NextToRead = 0;
  std::optional<SourceReader> Reading;
  SolidWindow Window;
  std::deque<std::unique_ptr<InFlight>> Flying;
  uint64_t Held = 0;
};

}  // namespace

void CheckInstallerSize(const InstallerWriter& writer, uint64_t more, const std::string& what) {
  const uint64_t size = writer.Size() + more + EndMarkerSize;
  if (size > MaxInstallerSize)
    throw std::runtime_error(writer.Output() + ": with " + what + " the installer would pass 2 GiB: a Windows installer " +
                             "reads at most " + std::to_string(MaxInstallerSize) + " bytes of its own file");
}

PackedEntries PackEntries(const std::vector<PackSource>& sources, const PackOptions& options, ThreadPool& pool,
                          const PackProgressCallback& progress, InstallerWriter& writer) {
  return Packer(sources, options, pool, progress, writer).Run();
}
