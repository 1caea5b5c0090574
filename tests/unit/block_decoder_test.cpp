// The block decoder and the stored copy, fed hand-made streams through the archive file into a real output file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "archive/entry_header.h"
#include "decode/decoder.h"
#include "format/crc16.h"
#include "test_stream.h"
#include "test_support.h"

namespace {

class BlockDecoderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    UseAsModule((Folder / "setup.exe").string());
    BuildCrcTable(Work->CrcTable);
    OutputFile = (Folder / "out.bin").string();
  }

  // Puts the entry's header in place and opens its data, followed by bytes of the next header.
  void OpenEntry(const Bytes& data, uint32_t uncompressedSize, char digit, std::optional<uint32_t> storedSize = {}) {
    TestEntry entry;
    entry.MethodId = std::string("-lh") + digit + "-";
    entry.FileName = "entry";
    entry.PackedData = data;
    entry.ForcedUncompressedSize = uncompressedSize;
    entry.ForcedCompressedSize = storedSize;
    const Bytes header = EncodeHeader(entry);
    ASSERT_EQ(ParseEntryHeader(header.data(), static_cast<uint32_t>(header.size()), &Work->Entry), HeaderFault::None);
    Bytes file = data;
    for (uint8_t b : {'N', 'E', 'X', 'T'}) file.push_back(b);
    Work->ArchiveFile = OpenFileForReading(WriteFile("archive.bin", file).c_str());
    Work->InputPos = InputBufferEmpty;
    std::strcpy(Work->OutputPath, OutputFile.c_str());
    Work->OutputFile = CreateOutputFile(OutputFile.c_str());
  }

  // Closes both files; returns the output, checks its crc, and records where the archive was left.
  Bytes Finish() {
    EndPosition = SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current);
    CloseReadFile(Work->ArchiveFile);
    CloseOutputFile(Work->OutputFile);
    Work->ArchiveFile = Work->OutputFile = NoFile;
    const Bytes output = ReadFileBytes(OutputFile);
    EXPECT_EQ(Work->RunningCrc, Crc16(output));
    return output;
  }

  Bytes Decode(const Bytes& compressed, uint32_t uncompressedSize, const Method& method = Lh5) {
    OpenEntry(compressed, uncompressedSize, method.digit);
    DecodeEntry();
    return Finish();
  }

  // Runs the decoder in a death test that must end with status 1, the message and no output file left.
  void ExpectDecodeAborts(const Bytes& compressed, uint32_t uncompressedSize, const Method& method, const char* message) {
    EXPECT_EXIT(
        {
          PrintMessagesAtExit();
          OpenEntry(compressed, uncompressedSize, method.digit);
          DecodeEntry();
        },
        ::testing::ExitedWithCode(1), message);
    EXPECT_FALSE(std::filesystem::exists(OutputFile));
  }

  std::vector<std::string> LabelTexts() const {
    std::vector<std::string> texts;
    for (const host::RecordedLabel& label : host::Labels()) texts.push_back(label.text);
    return texts;
  }

  std::string OutputFile;
  int32_t EndPosition = -1;
};

TEST_F(BlockDecoderTest, OneSymbolFormsTakeNoBitsPerSymbol) {
  PlainBitWriter out;
  Block block;
  block.size = 1000;
  block.oneLitLen = 'A';
  block.onePosition = 0;
  PutBlockHeader(out, block, Lh5);
  EXPECT_EQ(Decode(out.bytes(), 1000), Bytes(1000, 'A'));
  EXPECT_EQ(EndPosition, static_cast<int32_t>(out.bytes().size()));
}

TEST_F(BlockDecoderTest, BlockSizeZeroGoverns65536Symbols) {
  PlainBitWriter out;
  Block first;
  first.size = 0;
  first.oneLitLen = 'A';
  first.onePosition = 0;
  PutBlockHeader(out, first, Lh5);
  Block second = first;
  second.size = 34464;
  second.oneLitLen = 'B';
  PutBlockHeader(out, second, Lh5);
  Bytes expected(65536, 'A');
  expected.insert(expected.end(), 34464, 'B');
  EXPECT_EQ(Decode(out.bytes(), 100000), expected);
  // A full window goes out with the count after its last byte; the rest with the total and more.
  EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"Extract... 65%", "Extract... 100%"}));
}

TEST_F(BlockDecoderTest, LiteralsAndMatchesAcrossTheWindowEndForEveryMethod) {
  for (const Method& method : {Lh4, Lh5, Lh6, Lh7}) {
    // xyz, the bytes 0..255, then matches 256 back: the window fills up inside a match whose
    // source wraps around too.
    const uint32_t total = 200000;
    PlainBitWriter out;
    Block block;
    block.litLen = BytesAndLongMatch();
    block.position = EveryPosition(method);
    const uint32_t matches = (total - 259 + 255) / 256;
    block.size = 259 + matches;
    PutBlockHeader(out, block, method);
    SymbolWriter symbols(out, block);
    Bytes expected = {'x', 'y', 'z'};
    for (uint8_t b : {'x', 'y', 'z'}) symbols.Literal(b);
    for (uint32_t i = 0; i < 256; ++i) {
      symbols.Literal(static_cast<uint8_t>(i));
      expected.push_back(static_cast<uint8_t>(i));
    }
    for (uint32_t i = 0; i < matches; ++i) symbols.Match(256, 256);
    while (expected.size() < total) expected.push_back(static_cast<uint8_t>(expected.size() - 3));
    EXPECT_EQ(Decode(out.bytes(), total, method), expected) << method.digit;
    EXPECT_EQ(EndPosition, static_cast<int32_t>(out.bytes().size())) << method.digit;
  }
}

TEST_F(BlockDecoderTest, NearMatchesRepeatAndAFinalMatchIsCutAtTheSize) {
  PlainBitWriter out;
  Block block;
  block.litLen = std::vector<uint8_t>(510, 0);
  block.litLen['q'] = 1;
  block.litLen[509] = 1;
  block.onePosition = 0;
  block.size = 2;
  PutBlockHeader(out, block, Lh5);
  SymbolWriter symbols(out, block);
  symbols.Literal('q');
  symbols.Match(256, 1);
  // 257 is the whole match; below that the header's size is all that reaches the output.
  for (uint32_t total : {257u, 100u, 2u}) {
    EXPECT_EQ(Decode(out.bytes(), total), Bytes(total, 'q')) << total;
    EXPECT_EQ(Work->BytesDone, total);
  }
}

TEST_F(BlockDecoderTest, MatchesReachBackIntoWhatEarlierEntriesLeft) {
  for (uint32_t i = 0; i < 65536; ++i) Work->Window[i] = static_cast<uint8_t>(i * 7 + 3);
  const Bytes before(Work->Window, Work->Window + 65536);
  PlainBitWriter out;
  const Block block = TenByteMatches(2);
  PutBlockHeader(out, block, Lh7);
  SymbolWriter symbols(out, block);
  symbols.Match(10, 10);     // the ten bytes at the window's end
  symbols.Match(10, 65536);  // as far back as a position reaches: the bytes the window holds here
  Bytes expected(before.end() - 10, before.end());
  expected.insert(expected.end(), before.begin() + 10, before.begin() + 20);
  EXPECT_EQ(Decode(out.bytes(), 20, Lh7), expected);
}

TEST_F(BlockDecoderTest, LongLengthFormsAndAllZeroRunsReadTheCodes) {
  // The code-length code: 1, 2, 3, a run of three zeros after the third, then 4..8 and 8 (7 + 1, 7 + 10).
  PlainBitWriter out;
  Block block;
  block.codeLength = {1, 2, 3, 0, 0, 0, 4, 5, 6, 7, 8, 8};
  // Even bytes 0..252 of 7 bits, and matches of 3 and 256 bytes of 8: zero runs of 1, 3 and 252.
  block.litLen = std::vector<uint8_t>(510, 0);
  for (uint32_t b = 0; b <= 252; b += 2) block.litLen[b] = 7;
  block.litLen[256] = 8;
  block.litLen[509] = 8;
  block.position = EveryPosition(Lh6);
  Bytes expected;
  block.size = 127 + 2;
  PutBlockHeader(out, block, Lh6);
  SymbolWriter symbols(out, block);
  for (uint32_t b = 0; b <= 252; b += 2) {
    symbols.Literal(static_cast<uint8_t>(b));
    expected.push_back(static_cast<uint8_t>(b));
  }
  symbols.Match(3, 100);
  symbols.Match(256, 7);
  for (uint32_t k = 0; k < 3 + 256; ++k) expected.push_back(expected[expected.size() - (k < 3 ? 100 : 7)]);
  EXPECT_EQ(Decode(out.bytes(), static_cast<uint32_t>(expected.size()), Lh6), expected);
}

TEST_F(BlockDecoderTest, SizeZeroDecodesNothingButLoadsTheFirstTwoBytes) {
  EXPECT_EQ(Decode({0x12, 0x34, 0x56, 0x78}, 0), Bytes{});
  EXPECT_EQ(Work->BitBuf, 0x1234);
  EXPECT_EQ(EndPosition, 4);
  EXPECT_TRUE(host::Labels().empty());
}

// A stream of one block header built by the hook, for the codes the decoder must refuse.
Bytes HeaderStream(void (*write)(PlainBitWriter&)) {
  PlainBitWriter out;
  out.Put(5, 16);
  write(out);
  for (int i = 0; i < 64; ++i) out.Put(0, 8);
  return out.bytes();
}

void OneSymbolCodeLengthCode(PlainBitWriter& out) {
  out.Put(0, 5);
  out.Put(0, 5);
}

TEST_F(BlockDecoderTest, CodesOutsideTheirBoundsAreBadTables) {
  struct Case {
    const char* name;
    void (*write)(PlainBitWriter&);
  };
  const Case cases[] = {
      {"one-symbol code-length code 19", [](PlainBitWriter& out) { out.Put(0, 5), out.Put(19, 5); }},
      {"code length 7 + 16", [](PlainBitWriter& out) {
         out.Put(2, 5);
         out.Put(7, 3);
         out.Put(0xFFFF, 16);
         out.Put(0, 1);
         out.Put(1, 3);
       }},
      {"incomplete code-length code", [](PlainBitWriter& out) { out.Put(1, 5), out.Put(1, 3); }},
      {"literal/length count 511", [](PlainBitWriter& out) { OneSymbolCodeLengthCode(out), out.Put(511, 9); }},
      {"one-symbol literal/length 510", [](PlainBitWriter& out) { OneSymbolCodeLengthCode(out), out.Put(0, 9), out.Put(510, 9); }},
      {"zero run past the 510 lengths", [](PlainBitWriter& out) {
         out.Put(0, 5);
         out.Put(2, 5);  // every code-length symbol is 2: a zero run of 20 + 9 bits
         out.Put(510, 9);
         out.Put(511, 9);
       }},
      {"incomplete literal/length code", [](PlainBitWriter& out) {
         out.Put(0, 5);
         out.Put(3, 5);  // every length is 1
         out.Put(1, 9);
       }},
      {"one-symbol position 14", [](PlainBitWriter& out) {
         OneSymbolCodeLengthCode(out);
         out.Put(0, 9), out.Put(65, 9);
         out.Put(0, 4), out.Put(14, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectDecodeAborts(HeaderStream(c.write), 5, Lh5, "setup.exe\" Bad table");
  }
}

TEST_F(BlockDecoderTest, CountsAboveTheAlphabetReadTheExtraLengthsAndLeaveThemUnused) {
  // Extra lengths that would make a bad table if they counted: 23, and lengths that overfill the code.
  const std::vector<uint8_t> extra = {23, 1, 0, 7, 16, 2, 0, 0, 9, 1, 1, 23, 5, 4};
  struct Case {
    Method method;
    int codeLengthCount;
    int positionCount;
  };
  const Case cases[] = {{Lh5, 31, -1}, {Lh5, -1, 15}, {Lh5, 20, 15}, {Lh7, 31, 31}, {Lh7, -1, 18}, {Lh6, 25, 31}};
  // A refused table would end the process: report it as this test's failure instead.
  host::SetEndProcessHook([](int) { throw std::runtime_error(MessageTexts().empty() ? "ended" : MessageTexts().back()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("-lh") + c.method.digit + "- counts " + std::to_string(c.codeLengthCount) + " " +
                 std::to_string(c.positionCount));
    PlainBitWriter out;
    Block block;
    block.litLen = BytesAndLongMatch();
    block.position = EveryPosition(c.method);
    block.codeLengthCount = c.codeLengthCount;
    block.positionCount = c.positionCount;
    block.extraLengths = extra;
    block.size = 5;
    PutBlockHeader(out, block, c.method);
    SymbolWriter symbols(out, block);
    for (uint8_t b : {'a', 'b', 'c'}) symbols.Literal(b);
    symbols.Match(256, 3);
    symbols.Match(256, 200);
    Bytes expected = {'a', 'b', 'c'};
    for (int k = 0; k < 256; ++k) expected.push_back(expected[expected.size() - 3]);
    for (int k = 0; k < 256; ++k) expected.push_back(expected[expected.size() - 200]);
    EXPECT_EQ(Decode(out.bytes(), static_cast<uint32_t>(expected.size()), c.method), expected);
  }
}

TEST_F(BlockDecoderTest, AnArchiveThatEndsInsideTheDataIsAReadError) {
  // Three blocks of 65,536 one-bit literals need two refills; the file ends inside the second.
  PlainBitWriter out;
  Block block;
  block.litLen = std::vector<uint8_t>(510, 0);
  block.litLen['a'] = 1;
  block.litLen['b'] = 1;
  block.onePosition = 0;
  for (int b = 0; b < 3; ++b) {
    PutBlockHeader(out, block, Lh5);
    SymbolWriter symbols(out, block);
    for (uint32_t i = 0; i < 65536; ++i) symbols.Literal((i * 37 / 5) % 3 == 0 ? 'a' : 'b');
  }
  const Bytes whole = out.bytes();
  const Bytes cut(whole.begin(), whole.begin() + 20000);
  EXPECT_EXIT(
      {
        PrintMessagesAtExit();
        OpenEntry(cut, 3 * 65536, '5', static_cast<uint32_t>(whole.size()));
        DecodeEntry();
      },
      ::testing::ExitedWithCode(1), "setup.exe\" Read ERROR");
  EXPECT_FALSE(std::filesystem::exists(OutputFile));
}

// One-bit literals end the data exactly at a byte's end, or with padding bits that one more literal may take.
// Read strictly, a symbol past the data ends the run with "Unexpeted EOF", and so does a block header read from
// the zeros past the data (an entry of no bytes and 4 GiB - 1 would otherwise decode zeros for ever); the
// installer reads zeros there.
TEST_F(BlockDecoderTest, ReadStrictlyAStreamThatNeedsBitsPastItsDataEndsTheRun) {
  PlainBitWriter out;
  Block block;
  block.size = 1000;
  block.litLen = std::vector<uint8_t>(510, 0);
  block.litLen['a'] = 1;
  block.litLen['b'] = 1;
  block.onePosition = 0;
  PutBlockHeader(out, block, Lh5);
  SymbolWriter symbols(out, block);
  Bytes literals;
  while (literals.size() < 100 || out.size() % 8 != 0) {
    literals.push_back(literals.size() % 3 == 0 ? 'b' : 'a');
    symbols.Literal(literals.back());
  }
  Bytes padded = out.bytes();
  padded.push_back(0x80);  // a 'b' and seven bits of padding

  host::SetStrictReading(true);
  EXPECT_EQ(Decode(out.bytes(), static_cast<uint32_t>(literals.size())), literals);
  literals.push_back('b');
  EXPECT_EQ(Decode(padded, static_cast<uint32_t>(literals.size())), literals);
  ExpectDecodeAborts(out.bytes(), static_cast<uint32_t>(literals.size()), Lh5, "setup.exe\" Unexpeted EOF");
  ExpectDecodeAborts({}, 0xFFFFFFFF, Lh7, "setup.exe\" Unexpeted EOF");
  EXPECT_EQ(Decode({}, 0, Lh7), Bytes{}) << "an empty entry needs no bits";

  host::SetStrictReading(false);
  literals.back() = 'a';
  EXPECT_EQ(Decode(out.bytes(), static_cast<uint32_t>(literals.size())), literals);
}

// Read strictly, a stored copy longer than its entry's data would read the next entry's bytes.
TEST_F(BlockDecoderTest, ReadStrictlyAStoredCopyPastItsDataEndsTheRun) {
  host::SetStrictReading(true);
  const Bytes data(100, 's');
  OpenEntry(data, 100, '0', 120);
  CopyStored(100);
  EXPECT_EQ(Finish(), data);
  EXPECT_EXIT(
      {
        PrintMessagesAtExit();
        OpenEntry(data, 101, '0', 100);
        CopyStored(101);
      },
      ::testing::ExitedWithCode(1), "setup.exe\" Unexpeted EOF");
  EXPECT_FALSE(std::filesystem::exists(OutputFile));
}

TEST_F(BlockDecoderTest, StoredCopyMovesWholeWindowsAndReportsTheShareBefore) {
  struct Case {
    uint32_t size;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, {}},
      {65536, {"Extract... 0%"}},
      {65537, {"Extract... 0%", "Extract... 100%"}},
  };
  for (const Case& c : cases) {
    host::Reset();
    Bytes data(c.size);
    for (uint32_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
    OpenEntry(data, c.size, '0');
    CopyStored(c.size);
    EXPECT_EQ(Finish(), data) << c.size;
    EXPECT_EQ(EndPosition, static_cast<int32_t>(c.size));
    EXPECT_EQ(LabelTexts(), c.labels) << c.size;
  }
}

TEST_F(BlockDecoderTest, StoredSizesOf2GiBAndMoreAreCopied) {
  // The file holds far less, so the copy must end in a read error rather than report nothing done.
  for (uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EXIT(
        {
          PrintMessagesAtExit();
          OpenEntry(Bytes(1000, 'z'), size, '0');
          CopyStored(size);
        },
        ::testing::ExitedWithCode(1), "setup.exe\" Read ERROR");
  }
}

}  // namespace
