// Streams the entries of a new archive into the installer in their order: each file read in pieces and compressed
// on the pool while later ones are read, its header's place reserved first and filled once its data is known.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encoder/lzh_encoder.h"
#include "encoder/thread_pool.h"
#include "package/installer.h"
#include "package/lzh_writer.h"

struct PackSource {
  LzhEntry Entry;     // the header's fields (MethodId "-lhd-" for a directory); Data holds an entry made in memory
  std::string Path;   // the file that holds the entry's bytes; "" for a directory and for an entry made in memory
  uint64_t Size = 0;  // of the entry's bytes, as the scan saw the file
};

struct PackOptions {
  EncoderSettings Encoder;  // with Solid, each entry is primed with the stub's window as the entries before left it
  // About how many bytes of input may wait to be compressed and written; a chunk always may.
  uint64_t ReadAhead = uint64_t{64} << 20;
};

// How far packing has come.
struct PackProgress {
  size_t EntriesDone = 0;
  uint64_t BytesDone = 0;     // input bytes compressed or stored so far, of the entries under way too
  uint64_t InputOfDone = 0;   // input bytes of the entries done
  uint64_t StoredOfDone = 0;  // what those entries' data takes in the archive
};
// Told after each entry and, while the packer waits on compression, a few times a second; may be empty.
using PackProgressCallback = std::function<void(const PackProgress&)>;

struct PackedEntries {
  size_t Entries = 0;
  uint16_t CheckWord = 0;  // the XOR of every entry's data crc
};

// The stub seeks with signed 32-bit positions, so no byte of the installer may lie beyond 2 GiB - 1.
inline constexpr uint64_t MaxInstallerSize = INT32_MAX;

// Throws std::runtime_error when more bytes, with the end marker behind them, would take the installer past what
// the stub can read; what names the entry or archive that would.
void CheckInstallerSize(const InstallerWriter& writer, uint64_t more, const std::string& what);

// Appends each source's header and data to writer in order. File entries are compressed with options.Encoder,
// and stored when that does not make them smaller; input is read ahead while no more than about options.ReadAhead
// bytes wait, so memory stays bounded whatever the sizes. Throws std::runtime_error naming a file that cannot be
// read or changed while it was read, or an installer that would grow too large; std::logic_error for a solid
// archive whose "$" or "!" entry comes behind another entry.
PackedEntries PackEntries(const std::vector<PackSource>& sources, const PackOptions& options, ThreadPool& pool,
                          const PackProgressCallback& progress, InstallerWriter& writer);
