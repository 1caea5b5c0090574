// The block decoder of -lh4- to -lh7-: literals and matches through the 65,536-byte window into the
// output sink, under the codes of each block's header.
#include <cstring>

#include "decode/bit_reader.h"
#include "decode/block_header.h"
#include "decode/decoder.h"
#include "decode/huffman_table.h"
#include "format/format.h"
#include "sink/sink.h"
#include "state/work_area.h"

namespace {

constexpr uint16_t FirstMatchSymbol = 256;
constexpr uint32_t MatchLengthBias = FirstMatchSymbol - 3;  // symbol 256 is a match of 3 bytes
constexpr uint32_t WindowMask = WindowBytes - 1;
// The window holds the farthest a match of any method reaches back, and positions wrap in it by WindowMask.
static_assert(WindowBytes == 1u << (MaxPositionCodes - 1));

// Copies of the block's two code tables in which each entry that holds a symbol also holds the
// symbol's code length, so that one load gives both.
struct FoldedTables {
  uint16_t litLen[1u << LitLenTableBits];
  uint16_t position[1u << PtTableBits];
};

// A folded entry: the symbol in bits 0..8 and its code length in bits 9..13, or TreeEntry where the code
// goes on into a tree. A literal (symbol below 256) is the one kind of entry with bit 8 clear, so one test
// finds it and leaves its byte in the entry's low byte.
constexpr uint32_t FoldedSymbolMask = 0x1FF;
constexpr uint32_t FoldedLengthShift = 9;
constexpr uint32_t NotALiteral = 0x100;
constexpr uint16_t TreeEntry = 0xFFFF;
static_assert((16u << FoldedLengthShift | FoldedSymbolMask) < TreeEntry);

// A symbol with a code of length bits, 1 up to the table's width, fills 2^(width - length) entries from
// a multiple of that, as the table builder hands canonical codes out; each such run is folded at once.
// Other entries are folded one by one: symbols of the one-symbol form, and those of a table that an
// all-zero set left as it was, have length 0 and need not lie in runs.
void FoldLengths(const uint16_t* table, const uint8_t* lengths, uint16_t n, uint32_t tableBits, uint16_t* folded) {
  const uint32_t size = 1u << tableBits;
  for (uint32_t i = 0; i < size;) {
    const uint16_t symbol = table[i];
    if (symbol >= n) {
      folded[i++] = TreeEntry;
      continue;
    }
    const uint32_t length = lengths[symbol];
    const uint16_t entry = static_cast<uint16_t>(length << FoldedLengthShift | symbol);
    uint32_t end = length - 1 < tableBits ? i + (1u << (tableBits - length)) : i + 1;
    if (end > size) end = size;
    while (i < end) folded[i++] = entry;
  }
}

// Reads the next block header with the WorkArea form of the reader, refreshes the folded tables and
// returns the block's symbol count: a block size of 0 governs 65,536 symbols, as the 16-bit count wraps.
uint32_t StartBlock(FoldedTables& folded) {
  WorkArea& w = *Work;
  ReadBlockHeader();
  FoldLengths(w.LitLenTable, w.LitLenLengths, LitLenSymbols, LitLenTableBits, folded.litLen);
  FoldLengths(w.PtTable, w.PtLengths, w.PositionCodes, PtTableBits, folded.position);
  return w.BlockLeft == 0 ? 65536u : w.BlockLeft;
}

// The symbol loop's helpers take the register form by reference and must be inlined, so that it
// stays in registers. They reach the WorkArea only off the common path: a store into the window may
// change any byte, the global pointer to the WorkArea included, so each use reloads it.

// Consumes the code of a folded entry's symbol and returns the symbol, walking the tree for a long code.
[[gnu::always_inline]] inline uint32_t ResolveSymbol(BitStream& in, uint32_t entry, bool position) {
  if (entry != TreeEntry) [[likely]] {
    DropBits(in, entry >> FoldedLengthShift);
    return entry & FoldedSymbolMask;
  }
  EnsureBits(in);  // a tree walk looks at all 16 bits
  const WorkArea& w = *Work;
  const uint16_t symbol = position ? LookupSymbol(w.PtTable, PtTableBits, w.PositionCodes, PeekBits(in))
                                   : LookupSymbol(w.LitLenTable, LitLenTableBits, LitLenSymbols, PeekBits(in));
  DropBits(in, position ? w.PtLengths[symbol] : w.LitLenLengths[symbol]);
  return symbol;
}

// The position of a match: 0 or 1, or 2^(j-1) plus j-1 extra bits.
[[gnu::always_inline]] inline uint32_t DecodePosition(BitStream& in, const FoldedTables& folded) {
  EnsureBits<PtTableBits>(in);
  const uint32_t j = ResolveSymbol(in, folded.position[TopBits(in, PtTableBits)], true);
  if (j <= 1) return j;
  return (1u << (j - 1)) + TakeBits(in, j - 1);
}

void HandWindowToSink(uint32_t length, uint32_t done, uint32_t total) {
  WriteSink(Work->Window, length);
  if (IsOpenFile(Work->OutputFile)) ShowProgress(done, total);
}

// Copies size bytes (at most 8) in one load and one store, so source and destination may overlap.
template <uint32_t size>
[[gnu::always_inline]] inline void CopyAtOnce(uint8_t* to, const uint8_t* source) {
  uint8_t bytes[size];
  memcpy(bytes, source, size);
  memcpy(to, bytes, size);
}

// Copies a match that neither wraps nor fills the window, one byte after the other in effect, so a match
// nearer than its length repeats what it has just written. No byte past the match is touched: the
// window beyond it is the history that later matches read.
[[gnu::always_inline]] inline void CopyMatchWithin(uint8_t* window, uint32_t from, uint32_t length, uint32_t fill) {
  uint8_t* to = window + fill;
  const uint8_t* source = window + from;
  // from - fill + 7, below 15 when the source starts less than eight bytes before or after the destination.
  const uint32_t near = from + 7 - fill;
  if (near < 15) {
    if (near == 6) {  // the byte just before: a run of it, four at a time, the last four flush with the end
      const uint32_t four = source[0] * 0x01010101u;
      if (length < 4) {
        memcpy(to, &four, 3);
      } else {
        for (uint32_t k = 0; k + 4 < length; k += 4) memcpy(to + k, &four, 4);
        memcpy(to + length - 4, &four, 4);
      }
    } else {
      for (uint32_t k = 0; k < length; ++k) to[k] = source[k];
    }
    return;
  }
  // Pieces of up to eight bytes, each read whole before it is written. With the source at least eight
  // bytes behind, every byte a piece reads is final already; with it at least eight bytes ahead, none has
  // been overwritten yet. So pieces may overlap each other, and the last one is placed flush with the
  // match's end. Matches are at least 3 bytes long here.
  if (length >= 8) {
    uint32_t k = 0;
    for (; k + 8 < length; k += 8) CopyAtOnce<8>(to + k, source + k);
    CopyAtOnce<8>(to + length - 8, source + length - 8);
  } else if (length >= 4) {
    CopyAtOnce<4>(to, source);
    CopyAtOnce<4>(to + length - 4, source + length - 4);
  } else {
    CopyAtOnce<2>(to, source);
    CopyAtOnce<2>(to + length - 2, source + length - 2);
  }
}

// Copies a match whose source wraps, or which fills the window or ends the entry, handing each full
// window to the sink. Returns the new fill.
uint32_t CopyMatchAcrossEnd(uint32_t from, uint32_t length, uint32_t fill, uint32_t done, uint32_t total) {
  uint8_t* window = Work->Window;
  for (uint32_t k = 0; k < length; ++k) {
    window[fill] = window[(from + k) & WindowMask];
    if (++fill == WindowBytes) {
      HandWindowToSink(WindowBytes, done, total);
      fill = 0;
    }
  }
  return fill;
}

// How far the window may fill before the loop must stop: its end, or the entry's end if that comes first.
uint32_t StopAt(uint32_t total, uint32_t windowStart) {
  const uint32_t remaining = total - windowStart;
  return remaining < WindowBytes ? remaining : WindowBytes;
}

}  // namespace

void DecodeEntry() {
  WorkArea& w = *Work;
  const uint32_t total = w.Entry.UncompressedSize;
  w.UncompressedSize = total;
  w.CompressedLeft = w.Entry.CompressedSize;
  w.RunningCrc = 0;
  w.WindowSize = WindowBytes;
  StartDecoder(static_cast<uint8_t>(MethodChar(w.Entry)));

  uint8_t* const window = w.Window;
  // The bytes done are windowStart + fill, where fill = out - window: those before the window's current
  // round and those in it. stop is the fill at which the loop must look up: the window's end, or the
  // entry's if that comes first.
  uint32_t windowStart = 0;
  uint8_t* out = window;
  uint32_t stop = StopAt(total, windowStart);
  // The fill at which the block's symbols run out if all that are left are literals, one byte each; a
  // match of length bytes moves it on by length - 1. So one test a literal serves the block, the window
  // and the entry.
  uint32_t blockEnd = 0;
  FoldedTables folded;
  BitStream in = LoadBitStream();
  // The register form reads the file later than FillBits would, at the next symbol's EnsureBits. Before
  // the window goes to the sink it catches up, so that reads, chunks and progress (with its Cancel) keep
  // the order in which the byte-wise reader makes them.
  for (;;) {
    uint32_t fill = static_cast<uint32_t>(out - window);
    if (fill == stop) {
      // Only a literal leaves the window full here; a match that fills it hands it on itself.
      if (fill != WindowBytes) break;
      EnsureBits(in);
      HandWindowToSink(WindowBytes, windowStart + WindowBytes, total);
      windowStart += WindowBytes;
      blockEnd -= WindowBytes;
      out = window;
      stop = StopAt(total, windowStart);
      continue;
    }
    if (fill == blockEnd) {
      StoreBitStream(in);
      blockEnd = fill + StartBlock(folded);
      in = LoadBitStream();
    }
    const uint8_t* runEnd = window + (blockEnd < stop ? blockEnd : stop);
    for (;;) {
      // A lookup needs only the table's width; a code that goes on into a tree gets the rest.
      EnsureBits<LitLenTableBits>(in);
      const uint32_t entry = folded.litLen[TopBits(in, LitLenTableBits)];
      if ((entry & NotALiteral) == 0) [[likely]] {
        DropBits(in, entry >> FoldedLengthShift);
        out[0] = static_cast<uint8_t>(entry);
        out += 1;
        if (out == runEnd) break;
        continue;
      }
      uint32_t symbol;
      if (entry != TreeEntry) [[likely]] {  // a match, as bit 8 is set
        DropBits(in, entry >> FoldedLengthShift);
        symbol = entry & FoldedSymbolMask;
      } else {
        symbol = ResolveSymbol(in, entry, false);
        if (symbol < FirstMatchSymbol) {  // a literal with a code longer than the table's width
          *out++ = static_cast<uint8_t>(symbol);
          if (out == runEnd) break;
          continue;
        }
      }
      fill = static_cast<uint32_t>(out - window);
      uint32_t length = symbol - MatchLengthBias;
      const uint32_t from = (fill - DecodePosition(in, folded) - 1) & WindowMask;
      // Short of stop the match neither fills the window nor reaches the entry's end.
      if (fill + length < stop && from + length <= WindowBytes) [[likely]] {
        CopyMatchWithin(window, from, length, fill);
        out += length;
        blockEnd += length - 1;
        runEnd = window + (blockEnd < stop ? blockEnd : stop);
        if (out == runEnd) break;
        continue;
      }
      // A match that would run past the entry's size is cut there, so the output is never longer
      // than the header says.
      const uint32_t left = total - windowStart - fill;
      if (length > left) length = left;
      EnsureBits(in);
      const uint32_t symbolsLeft = blockEnd - fill - 1;
      const uint32_t done = windowStart + fill + length;
      fill = CopyMatchAcrossEnd(from, length, fill, done, total);
      windowStart = done - fill;
      out = window + fill;
      blockEnd = fill + symbolsLeft;
      stop = StopAt(total, windowStart);
      break;
    }
  }
  StoreBitStream(in);
  const uint32_t fill = static_cast<uint32_t>(out - window);
  const uint32_t done = windowStart + fill;
  if (fill != 0) {
    // The count shown is done + fill (past the total, so 100%), saturated for entries near 4 GiB.
    uint32_t shown = done + fill < done ? UINT32_MAX : done + fill;
    HandWindowToSink(fill, shown, total);
  }
  w.BlockLeft = static_cast<uint16_t>(blockEnd - fill);
  w.BytesDone = done;
  w.WindowFill = fill;
}
