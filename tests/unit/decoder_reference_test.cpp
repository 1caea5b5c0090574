// The fast decoder against the plain reference: over many generated entries, whole, cut short and cancelled,
// the same reads of the archive, chunks to the sink, progress texts and failures, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "format/crc16.h"
#include "reference_decoder.h"
#include "sink/sink.h"
#include "state/errors.h"
#include "test_stream.h"
#include "test_support.h"

namespace {

using Random = std::mt19937;

uint32_t Uniform(Random& random, uint32_t low, uint32_t high) {
  return std::uniform_int_distribution<uint32_t>(low, high)(random);
}

// One entry as the archive file holds it from its data on; the file may end before the data does.
struct TestEntry {
  std::string name;
  char method = '5';
  Bytes stored;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  int cancelAtPump = -1;  // the pump at which the user presses Cancel
};

// ---- generated streams ----

// Complete code lengths, at most maxLength, for the given symbols of an alphabet of n: a code tree grown
// by splitting leaves, often the deepest one so that long codes (and the trees below the tables) occur.
std::vector<uint8_t> CompleteLengths(Random& random, uint32_t n, std::vector<uint32_t> symbols, uint32_t maxLength) {
  std::vector<uint32_t> depths = {0};
  while (depths.size() < symbols.size()) {
    std::vector<size_t> open;
    for (size_t i = 0; i < depths.size(); ++i)
      if (depths[i] < maxLength) open.push_back(i);
    size_t pick = open[Uniform(random, 0, static_cast<uint32_t>(open.size() - 1))];
    if (Uniform(random, 0, 2) == 0)
      pick = *std::max_element(open.begin(), open.end(), [&](size_t a, size_t b) { return depths[a] < depths[b]; });
    depths.push_back(++depths[pick]);
  }
  std::shuffle(symbols.begin(), symbols.end(), random);
  std::vector<uint8_t> lengths(n, 0);
  for (size_t i = 0; i < symbols.size(); ++i) lengths[symbols[i]] = static_cast<uint8_t>(depths[i]);
  return lengths;
}

std::vector<uint8_t> RandomCompleteLengths(Random& random, uint32_t n, uint32_t used, uint32_t maxLength) {
  std::vector<uint32_t> all(n);
  std::iota(all.begin(), all.end(), 0u);
  std::shuffle(all.begin(), all.end(), random);
  all.resize(used);
  return CompleteLengths(random, n, all, maxLength);
}

std::vector<uint32_t> CodedSymbols(const std::vector<uint8_t>& lengths, uint32_t from, uint32_t to) {
  std::vector<uint32_t> symbols;
  for (uint32_t s = from; s < to; ++s)
    if (lengths[s] != 0) symbols.push_back(s);
  return symbols;
}

uint32_t PickFrom(Random& random, const std::vector<uint32_t>& symbols) {
  return symbols[Uniform(random, 0, static_cast<uint32_t>(symbols.size() - 1))];
}

// A distance whose position symbol is j: 0 and 1 stand for themselves, j >= 2 for 2^(j-1) + j - 1 bits.
uint32_t DistanceFor(Random& random, uint32_t j) {
  if (j <= 1) return j + 1;
  return (1u << (j - 1)) + Uniform(random, 0, (1u << (j - 1)) - 1) + 1;
}

struct Stream {
  Bytes bytes;
  uint32_t decoded = 0;      // bytes the symbols produce
  uint32_t lastLength = 0;   // of the last symbol
};

// One to three blocks with random codes (one-symbol forms too) and random literals and matches.
Stream RandomStream(Random& random, const Method& method) {
  PlainBitWriter out;
  Stream stream;
  const uint32_t blocks = Uniform(random, 1, 3);
  for (uint32_t b = 0; b < blocks; ++b) {
    Block block;
    if (Uniform(random, 0, 9) == 0) {
      block.oneLitLen = static_cast<int>(Uniform(random, 0, 509));
    } else {
      const uint32_t kind = Uniform(random, 0, 2);
      const uint32_t used = kind == 0 ? Uniform(random, 2, 10) : kind == 1 ? Uniform(random, 11, 300) : Uniform(random, 301, 510);
      block.litLen = RandomCompleteLengths(random, 510, used, 16);
      // The code-length code covers the lengths and runs in use, or all 19 symbols.
      std::vector<uint32_t> needed = {0, 1, 2};
      for (uint32_t length = 1; length <= 16; ++length)
        if (std::count(block.litLen.begin(), block.litLen.end(), length) != 0) needed.push_back(length + 2);
      if (Uniform(random, 0, 1) == 0) {
        needed.resize(19);
        std::iota(needed.begin(), needed.end(), 0u);
      }
      block.codeLength = CompleteLengths(random, 19, needed, 16);
    }
    if (Uniform(random, 0, 4) == 0) {
      block.onePosition = static_cast<int>(Uniform(random, 0, method.positionCodes - 1));
    } else {
      block.position = RandomCompleteLengths(random, method.positionCodes, Uniform(random, 2, method.positionCodes), 16);
    }
    // Now and then counts past the alphabet, whose extra lengths are read and left unused.
    if (Uniform(random, 0, 4) == 0) {
      block.codeLengthCount = static_cast<int>(Uniform(random, 20, 31));
      block.positionCount = static_cast<int>(Uniform(random, method.positionCodes + 1, (1u << method.positionBits) - 1));
      for (uint32_t k = Uniform(random, 0, 14); k > 0; --k) block.extraLengths.push_back(static_cast<uint8_t>(Uniform(random, 0, 23)));
    }

    const std::vector<uint32_t> literals =
        block.oneLitLen >= 0 ? std::vector<uint32_t>{} : CodedSymbols(block.litLen, 0, 256);
    const std::vector<uint32_t> matches =
        block.oneLitLen >= 0 ? std::vector<uint32_t>{} : CodedSymbols(block.litLen, 256, 510);
    const std::vector<uint32_t> positions = block.onePosition >= 0
                                                ? std::vector<uint32_t>{static_cast<uint32_t>(block.onePosition)}
                                                : CodedSymbols(block.position, 0, method.positionCodes);
    // Mostly literals in large blocks, so that entries stay within a few hundred kilobytes.
    const bool manyMatches = block.oneLitLen >= 256 || (block.oneLitLen < 0 && literals.empty());
    const uint32_t sizeKind = Uniform(random, 0, 9);
    uint32_t count = sizeKind < 4 ? Uniform(random, 1, 200) : sizeKind < 7 ? Uniform(random, 200, 5000)
                     : sizeKind < 9 ? Uniform(random, 20000, 65535) : 65536;
    if (manyMatches) count = std::min(count, 1500u);
    const uint32_t literalShare = count > 5000 ? 99 : 70;
    block.size = count & 0xFFFF;
    PutBlockHeader(out, block, method);
    SymbolWriter symbols(out, block);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t symbol = 0;
      if (block.oneLitLen >= 0) {
        symbol = static_cast<uint32_t>(block.oneLitLen);
      } else if (!literals.empty() && (matches.empty() || Uniform(random, 0, 99) < literalShare)) {
        symbol = PickFrom(random, literals);
      } else {
        symbol = PickFrom(random, matches);
      }
      if (symbol < 256) {
        symbols.Literal(static_cast<uint8_t>(symbol));
        stream.lastLength = 1;
      } else {
        symbols.Match(symbol - 253, DistanceFor(random, PickFrom(random, positions)));
        stream.lastLength = symbol - 253;
      }
      stream.decoded += stream.lastLength;
    }
  }
  stream.bytes = out.bytes();
  return stream;
}

Bytes RandomBytes(Random& random, size_t size) {
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(Uniform(random, 0, 255));
  return bytes;
}

const Bytes NextHeader = {'N', 'E', 'X', 'T'};

Bytes Joined(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// Random streams as the archive holds them: whole, with unused bytes behind, ending early or late, with
// a compressed size cut short, in a file that ends inside the data, sized around 16,384 and 65,536.
std::vector<TestEntry> RandomEntries(Random& random, uint32_t count) {
  std::vector<TestEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    const Method& method = Methods[i % 4];
    const Stream stream = RandomStream(random, method);
    TestEntry entry;
    entry.method = method.digit;
    entry.uncompressedSize = stream.decoded;
    const uint32_t sizeKind = Uniform(random, 0, 9);
    if (sizeKind == 0) entry.uncompressedSize = stream.decoded - Uniform(random, 0, stream.lastLength - 1);
    if (sizeKind == 1) entry.uncompressedSize = stream.decoded + Uniform(random, 1, 5000);
    if (sizeKind == 2) entry.uncompressedSize = 65536 + Uniform(random, 0, 2) - 1;
    const uint32_t size = static_cast<uint32_t>(stream.bytes.size());
    const uint32_t storeKind = Uniform(random, 0, 9);
    if (storeKind < 5) {
      const uint32_t unused = Uniform(random, 0, 3000);
      entry.stored = Joined(stream.bytes, RandomBytes(random, Uniform(random, 0, 1) == 0 ? 0 : unused));
      entry.compressedSize = static_cast<uint32_t>(entry.stored.size());
      entry.stored = Joined(entry.stored, NextHeader);
    } else if (storeKind < 7) {
      entry.compressedSize = Uniform(random, 0, size - 1);
      entry.stored = Joined(stream.bytes, NextHeader);
    } else if (storeKind < 9) {
      entry.compressedSize = size;
      entry.stored = Bytes(stream.bytes.begin(), stream.bytes.begin() + Uniform(random, 0, size - 1));
    } else {
      entry.compressedSize = 16384 + Uniform(random, 0, 4) - 2;
      entry.stored = stream.bytes;
      entry.stored.resize(std::max<size_t>(entry.stored.size(), entry.compressedSize), 0x5A);
      entry.stored = Joined(entry.stored, NextHeader);
    }
    if (Uniform(random, 0, 6) == 0) entry.cancelAtPump = static_cast<int>(Uniform(random, 0, entry.uncompressedSize / 65536));
    entry.name = "random " + std::to_string(i) + " -lh" + method.digit + "- storeKind " + std::to_string(storeKind) +
                 " sizeKind " + std::to_string(sizeKind);
    entries.push_back(entry);
  }
  return entries;
}

// Streams in which the symbol that fills the window, or ends the entry, is also the one whose bits make the
// plain reader fetch the next 16,384 bytes. One-symbol blocks of 256-byte matches and of literals produce
// output without using bits; a block of 8- and 9-bit symbols then spends the bits up to the refill.
enum class Crossing { Literal, Match, Last };

void PutPadding(PlainBitWriter& out, const Method& method, uint32_t bytes) {
  const uint32_t literals = 1 + (bytes - 1) % 256;
  Block matches;
  matches.size = (bytes - literals) / 256;
  matches.oneLitLen = 509;
  matches.onePosition = 0;
  PutBlockHeader(out, matches, method);
  Block single;
  single.size = literals;
  single.oneLitLen = 'p';
  single.onePosition = 0;
  PutBlockHeader(out, single, method);
}

std::vector<TestEntry> SteeredEntries(Random& random) {
  std::vector<TestEntry> entries;
  for (const Method& method : Methods) {
    for (Crossing crossing : {Crossing::Literal, Crossing::Match, Crossing::Last}) {
      for (uint32_t refill : {1u, 3u}) {
        Block spend;
        spend.litLen = std::vector<uint8_t>(510, 0);
        std::fill(spend.litLen.begin(), spend.litLen.begin() + 254, 8);
        spend.litLen[254] = spend.litLen[255] = spend.litLen[256] = spend.litLen[509] = 9;
        spend.position = EveryPosition(method);
        // The block headers take the same bits whatever their sizes.
        PlainBitWriter measure;
        PutPadding(measure, method, 257);
        PutBlockHeader(measure, spend, method);
        const uint64_t headerBits = measure.size();
        const SymbolWriter costs(measure, spend);

        // The crossing symbol is a literal, or a match whose position code (distance 1) or whose extra bits
        // (the farthest position) take the reader past the threshold: the bits a symbol takes last.
        uint32_t distance = 1;
        uint32_t last = 8;
        uint32_t first = 0;
        if (crossing == Crossing::Match) {
          const uint32_t farthest = method.positionCodes - 1;
          if (Uniform(random, 0, 1) == 0) distance = DistanceFor(random, farthest);
          last = distance == 1 ? spend.position[0] : farthest - 1;
          first = costs.MatchBits(256, distance) - last;
        }
        // The plain reader fetches byte 16,384 r once more than threshold bits are used.
        const uint64_t threshold = 131072ull * refill - 16;
        const uint64_t before = threshold - first - Uniform(random, 0, last - 1) - headerBits;
        // A few matches at distance 1, and literals of 8 and 9 bits for the rest of the bits.
        const uint32_t longMatches = Uniform(random, 0, 4);
        const uint32_t shortMatches = Uniform(random, 0, 4);
        const uint64_t literalBits = before - longMatches * costs.MatchBits(256, 1) - shortMatches * costs.MatchBits(3, 1);
        const uint32_t nines = static_cast<uint32_t>(literalBits % 8);
        const uint32_t eights = static_cast<uint32_t>((literalBits - 9 * nines) / 8);
        std::vector<uint32_t> plan(eights + nines);
        for (uint32_t i = 0; i < plan.size(); ++i) plan[i] = i < eights ? Uniform(random, 0, 253) : Uniform(random, 254, 255);
        plan.insert(plan.end(), longMatches, 509);
        plan.insert(plan.end(), shortMatches, 256);
        std::shuffle(plan.begin(), plan.end(), random);
        const uint32_t spent = eights + nines + 3 * shortMatches + 256 * longMatches;

        uint32_t padding = 0;
        uint32_t total = 0;
        int pump = 0;
        const uint32_t trailing = Uniform(random, 1, 500);
        uint32_t fill = 65536;
        if (crossing == Crossing::Literal) {
          while (fill < spent + 1 + 257) fill += 65536;
          padding = fill - 1 - spent;
          total = fill + trailing;
          pump = static_cast<int>(fill / 65536 - 1);
        } else if (crossing == Crossing::Match) {
          while (fill < spent + 256 + 257) fill += 65536;
          padding = fill - spent - Uniform(random, 1, 256);
          total = padding + spent + 256 + trailing;
          pump = static_cast<int>(fill / 65536 - 1);
        } else {
          padding = Uniform(random, 257, 70000);
          if ((padding + spent + 1) % 65536 == 0) ++padding;
          total = padding + spent + 1;
          pump = static_cast<int>(total / 65536);
        }

        PlainBitWriter out;
        PutPadding(out, method, padding);
        spend.size = static_cast<uint32_t>(plan.size() + 1);
        PutBlockHeader(out, spend, method);
        SymbolWriter symbols(out, spend);
        for (uint32_t s : plan) s < 256 ? symbols.Literal(static_cast<uint8_t>(s)) : symbols.Match(s - 253, 1);
        EXPECT_EQ(out.size(), headerBits + before) << "the bits before the crossing symbol";
        crossing == Crossing::Match ? symbols.Match(256, distance) : symbols.Literal('x');
        if (crossing != Crossing::Last) {
          Block tail;
          tail.size = trailing;
          tail.oneLitLen = 't';
          tail.onePosition = 0;
          PutBlockHeader(out, tail, method);
        }
        Bytes stream = out.bytes();
        const size_t atLeast = 16384 * refill + 16 + Uniform(random, 0, 2000);
        if (stream.size() < atLeast) stream = Joined(stream, RandomBytes(random, atLeast - stream.size()));

        const std::string name = std::string("steered -lh") + method.digit + "- crossing " +
                                 std::to_string(static_cast<int>(crossing)) + " refill " + std::to_string(refill);
        TestEntry whole;
        whole.name = name + " whole";
        whole.method = method.digit;
        whole.compressedSize = static_cast<uint32_t>(stream.size());
        whole.uncompressedSize = total;
        whole.stored = Joined(stream, NextHeader);
        entries.push_back(whole);
        TestEntry cut = whole;
        cut.name = name + " file ends at the refill";
        cut.stored = Bytes(stream.begin(), stream.begin() + 16384 * refill);
        entries.push_back(cut);
        TestEntry cancelled = whole;
        cancelled.name = name + " cancelled";
        cancelled.cancelAtPump = pump;
        entries.push_back(cancelled);
      }
    }
  }
  return entries;
}

std::vector<TestEntry> StoredEntries(Random& random) {
  std::vector<TestEntry> entries;
  for (uint32_t size : {0u, 1u, 65535u, 65536u, 65537u, 140000u}) {
    TestEntry entry;
    entry.method = '0';
    entry.compressedSize = entry.uncompressedSize = size;
    entry.stored = Joined(RandomBytes(random, size), NextHeader);
    entry.name = "stored " + std::to_string(size);
    entries.push_back(entry);
    TestEntry cut = entry;
    cut.stored.resize(size / 2);
    cut.name += " file ends halfway";
    entries.push_back(cut);
    TestEntry cancelled = entry;
    cancelled.cancelAtPump = 1;
    cancelled.name += " cancelled";
    entries.push_back(cancelled);
  }
  return entries;
}

// ---- recording ----

struct ProcessEnded {
  int status;
};

// What the host saw of one run: reads, chunks written and the label shown at each progress step. The host's
// hooks are plain functions, so the recording they add to is global.
struct Recording {
  std::vector<std::string> events;
  std::string outputPath;
  uint64_t outputSeen = 0;
  int cancelAtPump = -1;
};
Recording* Current = nullptr;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// The bytes written since the last look: the sink's chunk, as every chunk is followed by a progress step.
void RecordChunk() {
  std::ifstream in(Current->outputPath, std::ios::binary);
  if (!in) return;
  in.seekg(static_cast<std::streamoff>(Current->outputSeen));
  const Bytes chunk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (chunk.empty()) return;
  Current->outputSeen += chunk.size();
  Current->events.push_back("chunk " + std::to_string(chunk.size()) + " crc " + Hex(Crc16(chunk)));
}

void RecordRead(uint32_t count, int32_t result) {
  Current->events.push_back("read " + std::to_string(count) + " got " + std::to_string(result));
}

void RecordProgress(uint32_t index) {
  RecordChunk();
  Current->events.push_back("progress " + host::Labels().back().text);
  if (static_cast<int>(index) == Current->cancelAtPump) Work->CancelRequested = 1;
}

void ThrowAtEnd(int status) { throw ProcessEnded{status}; }

class DecoderAgainstReferenceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    UseAsModule((Folder / "setup.exe").string());
    BuildCrcTable(Work->CrcTable);
    Reference = std::make_unique<ReferenceDecoder>();
  }

  // The reference starts each entry from what the decoder kept: after an aborted entry the two may differ
  // in what the abort cut short.
  void StartReferenceFromDecoderState() {
    std::memcpy(Reference->Window, Work->Window, sizeof Reference->Window);
    std::memcpy(Reference->LitLenTable, Work->LitLenTable, sizeof Reference->LitLenTable);
    std::memcpy(Reference->PtTable, Work->PtTable, sizeof Reference->PtTable);
    std::memcpy(Reference->TreeLeft, Work->TreeLeft, sizeof Reference->TreeLeft);
    std::memcpy(Reference->TreeRight, Work->TreeRight, sizeof Reference->TreeRight);
    std::memcpy(Reference->LitLenLengths, Work->LitLenLengths, sizeof Reference->LitLenLengths);
    std::memcpy(Reference->PtLengths, Work->PtLengths, sizeof Reference->PtLengths);
  }

  std::vector<std::string> Run(const TestEntry& entry, const std::string& archive, bool reference) {
    host::Reset();
    Recording recording;
    recording.outputPath = (Folder / "out.bin").string();
    recording.cancelAtPump = entry.cancelAtPump;
    Current = &recording;
    host::SetReadHook(RecordRead);
    host::SetPumpHook(RecordProgress);
    host::SetEndProcessHook(ThrowAtEnd);

    Work->Entry = EntryHeader{};
    const char methodId[] = {'-', 'l', 'h', entry.method, '-'};
    std::memcpy(Work->Entry.MethodId, methodId, sizeof methodId);
    Work->Entry.CompressedSize = entry.compressedSize;
    Work->Entry.UncompressedSize = entry.uncompressedSize;
    Work->ArchiveFile = OpenFileForReading(archive.c_str());
    std::strcpy(Work->OutputPath, recording.outputPath.c_str());
    Work->OutputFile = CreateOutputFile(Work->OutputPath);
    Work->InputPos = InputBufferEmpty;
    Work->RunningCrc = 0;
    Work->CancelRequested = 0;
    const ReferenceOutput output{
        [](const uint8_t* data, uint32_t length) { WriteSink(data, length); },
        [](uint32_t done, uint32_t total) { ShowProgress(done, total); },
        [](const char* message) {
          ShowError(message, Work->ModulePath);
          FatalAbort(1);
        }};
    try {
      if (reference && entry.method == '0') Reference->CopyStored(Work->ArchiveFile, entry.uncompressedSize, output);
      if (reference && entry.method != '0')
        Reference->DecodeEntry(Work->ArchiveFile, entry.method, entry.compressedSize, entry.uncompressedSize, output);
      if (!reference && entry.method == '0') CopyStored(entry.uncompressedSize);
      if (!reference && entry.method != '0') DecodeEntry();
      RecordChunk();
      recording.events.push_back("done at " + std::to_string(SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current)));
      CloseReadFile(Work->ArchiveFile);
      CloseOutputFile(Work->OutputFile);
      Work->ArchiveFile = Work->OutputFile = NoFile;
    } catch (const ProcessEnded& ended) {
      for (const std::string& text : MessageTexts()) recording.events.push_back("message " + text);
      recording.events.push_back("ended with " + std::to_string(ended.status));
    }
    Current = nullptr;
    host::Reset();
    return recording.events;
  }

  void ExpectSameAsReference(const std::vector<TestEntry>& entries) {
    for (const TestEntry& entry : entries) {
      const std::string archive = WriteFile("archive.bin", entry.stored);
      StartReferenceFromDecoderState();
      const std::vector<std::string> expected = Run(entry, archive, true);
      const std::vector<std::string> actual = Run(entry, archive, false);
      ASSERT_EQ(actual, expected) << entry.name;
    }
  }

  std::unique_ptr<ReferenceDecoder> Reference;
};

TEST_F(DecoderAgainstReferenceTest, RefillsAtAHandOverComeBeforeTheChunk) {
  Random random(16384);
  ExpectSameAsReference(SteeredEntries(random));
}

TEST_F(DecoderAgainstReferenceTest, RandomStreamsWholeAndCut) {
  Random random(65536);
  ExpectSameAsReference(RandomEntries(random, 160));
}

TEST_F(DecoderAgainstReferenceTest, StoredEntries) {
  Random random(510);
  ExpectSameAsReference(StoredEntries(random));
}

}  // namespace
