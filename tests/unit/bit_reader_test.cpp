// The bit reader as the decoder uses it: the stream's bits at every width in either form, reads of at most 16,384
// bytes asked only when a bit needs them and never past the entry, zeros past its end (read strictly: the end of
// the run one bit beyond it), read failures, and hand-overs between the two forms at any bit.
#include "decode/bit_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "decode/block_header.h"
#include "test_support.h"

namespace {

// The end of the run, thrown by the host's hook so that a test can go on and look at what led to it.
struct RunEnded {
  int status;
};
[[noreturn]] void ThrowAtEnd(int status) { throw RunEnded{status}; }

// The counts the reader asked the installer's file for, in order.
std::vector<uint32_t>* AskedReads = nullptr;
void RecordRead(uint32_t count, int32_t) { AskedReads->push_back(count); }

enum class Form { WorkArea, Register };

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// The n (0..16) bits of the stream from bit at on, most significant bit of each byte first; zeros past the end.
uint32_t StreamBits(const Bytes& data, uint64_t at, uint32_t n) {
  uint32_t value = 0;
  for (uint64_t i = at; i < at + n; ++i) value = (value << 1) | (i / 8 < data.size() ? (data[i / 8] >> (7 - i % 8)) & 1 : 0);
  return value;
}

// Where the file stands once consumed bits of an entry of size bytes are taken: the reader holds the 16 bits the
// decoder may look at next and the rest of their last byte, and fetches them 16,384 bytes at a time.
int32_t PositionAfter(uint32_t size, uint64_t consumed) {
  const uint64_t needed = std::min<uint64_t>(size, (consumed + 16 + 7) / 8);
  return static_cast<int32_t>(std::min<uint64_t>(size, (needed + 16383) / 16384 * 16384));
}

// The reads an entry of size bytes takes in all: 16,384 bytes each, the last one what is left.
std::vector<uint32_t> ReadsOf(uint32_t size) {
  std::vector<uint32_t> reads;
  for (uint32_t at = 0; at < size; at += 16384) reads.push_back(std::min(size - at, 16384u));
  return reads;
}

class BitReaderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    UseAsModule((Folder / "setup.exe").string());
    AskedReads = &Reads;
    ResetHost(false);
  }

  void TearDown() override {
    if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
    AskedReads = nullptr;
    CoreTest::TearDown();
  }

  // Opens data, followed by bytes of the next header, as an entry of compressedSize bytes the way the data step
  // hands it to the decoder, with the input buffer empty, and starts reading it as the decoder does.
  void StartEntry(const Bytes& data, uint32_t compressedSize) {
    if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
    Bytes file = data;
    for (uint8_t b : {'N', 'E', 'X', 'T'}) file.push_back(b);
    Work->ArchiveFile = OpenFileForReading(WriteFile("entry.bin", file).c_str());
    ASSERT_TRUE(IsOpenFile(Work->ArchiveFile));
    Work->CompressedLeft = compressedSize;
    Work->InputPos = 0xFFFFFFFF;
    Reads.clear();
    StartDecoder('5');
  }

  // Takes count bits from bit at on, in widths 1..16 by turns: by GetBits, or by TakeBits between a LoadBitStream
  // and a StoreBitStream. Each value must be the stream's; at moves on by what was taken.
  static void Take(const Bytes& data, uint64_t& at, uint64_t count, Form form) {
    BitStream in{};
    if (form == Form::Register) in = LoadBitStream();
    for (uint32_t step = 0; count > 0; ++step) {
      const auto width = static_cast<uint32_t>(std::min<uint64_t>(count, step % 16 + 1));
      const uint32_t value = form == Form::Register ? TakeBits(in, width) : GetBits(static_cast<uint8_t>(width));
      ASSERT_EQ(value, StreamBits(data, at, width)) << "at bit " << at;
      at += width;
      count -= width;
    }
    if (form == Form::Register) StoreBitStream(in);
  }

  // Take, expecting the run to end on the way with status 1 and the message text.
  static void ExpectEnd(const Bytes& data, uint64_t at, uint64_t count, Form form, const std::string& text) {
    try {
      Take(data, at, count, form);
      ADD_FAILURE() << "the run went on";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, 1);
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{text});
    }
  }

  // A fresh host, with no messages yet, that records reads and throws at the end of the run.
  static void ResetHost(bool strict) {
    host::Reset();
    host::SetEndProcessHook(ThrowAtEnd);
    host::SetReadHook(RecordRead);
    host::SetStrictReading(strict);
  }

  std::string Message(const char* text) const { return "\"" + (Folder / "setup.exe").string() + "\" " + text; }

  int32_t FilePosition() const { return SeekFile(Work->ArchiveFile, 0, SeekOrigin::Current); }

  std::vector<uint32_t> Reads;
};

TEST_F(BitReaderTest, StartShowsTheFirstTwoBytesAndTreats0xFFAsData) {
  const Bytes data = {0xFF, 0xAB, 0x12, 0x34};
  StartEntry(data, 4);
  EXPECT_EQ(Work->BitBuf, 0xFFAB) << "the next 16 bits, where the block header looks";
  EXPECT_EQ(Reads, std::vector<uint32_t>{4});
  EXPECT_EQ(GetBits(4), 0xF);
  EXPECT_EQ(Work->BitBuf, 0xFAB1);
  EXPECT_EQ(GetBits(16), 0xFAB1);
  EXPECT_EQ(GetBits(12), 0x234);
  EXPECT_EQ(GetBits(16), 0);
  EXPECT_EQ(FilePosition(), 4);
  EXPECT_EQ(Reads, std::vector<uint32_t>{4});
}

TEST_F(BitReaderTest, EmptyAndOneByteEntriesReadNoFurtherThanTheirData) {
  StartEntry({0x5C}, 0);
  EXPECT_EQ(Work->BitBuf, 0);
  FillBits(40);
  EXPECT_EQ(GetBits(16), 0);
  EXPECT_EQ(FilePosition(), 0);
  EXPECT_TRUE(Reads.empty());

  StartEntry({0x5C}, 1);
  EXPECT_EQ(Work->BitBuf, 0x5C00);
  EXPECT_EQ(GetBits(8), 0x5C);
  FillBits(30);
  EXPECT_EQ(GetBits(16), 0);
  EXPECT_EQ(FilePosition(), 1);
  EXPECT_EQ(Reads, std::vector<uint32_t>{1});
}

TEST_F(BitReaderTest, RefillsAskForAtMost16384BytesWhenABitNeedsThemAndNeverPastTheEntry) {
  for (uint32_t size : {16384u, 16385u, 40000u}) {
    SCOPED_TRACE(size);
    const Bytes data = Pattern(size);
    StartEntry(data, size);
    for (uint64_t at = 0; at + 16 <= uint64_t{size} * 8 + 24; at += 8) {
      ASSERT_EQ(Work->BitBuf, StreamBits(data, at, 16)) << "at bit " << at;
      ASSERT_EQ(FilePosition(), PositionAfter(size, at)) << "at bit " << at;
      FillBits(8);
    }
    EXPECT_EQ(FilePosition(), static_cast<int32_t>(size));
    EXPECT_EQ(Reads, ReadsOf(size));
  }
}

// GetBits 0 to 16 and DropBits 0 to 16 take the next bits across the refills and past the end; FillBits takes
// any number.
TEST_F(BitReaderTest, EveryWidthTakesTheNextBitsInEitherFormAndFillBitsSkipsAny) {
  const Bytes data = Pattern(40000);
  const uint64_t end = uint64_t{data.size()} * 8 + 64;
  StartEntry(data, 40000);
  uint64_t at = 0;
  for (uint32_t width = 0; at < end; width = (width + 1) % 17) {
    ASSERT_EQ(GetBits(static_cast<uint8_t>(width)), StreamBits(data, at, width)) << "at bit " << at;
    at += width;
  }
  EXPECT_EQ(Reads, ReadsOf(40000));

  StartEntry(data, 40000);
  at = 0;
  BitStream in = LoadBitStream();
  for (uint32_t width = 0; at < end; width = (width + 1) % 17) {
    EnsureBits(in);
    ASSERT_EQ(PeekBits(in), StreamBits(data, at, 16)) << "at bit " << at;
    DropBits(in, width);
    at += width;
  }
  StoreBitStream(in);
  EXPECT_EQ(Reads, ReadsOf(40000));

  StartEntry(data, 40000);
  at = 0;
  for (uint8_t width : {0, 3, 17, 23, 40, 100, 255, 0, 16}) {
    FillBits(width);
    at += width;
    ASSERT_EQ(Work->BitBuf, StreamBits(data, at, 16)) << "after a shift of " << int{width};
  }
  EXPECT_EQ(GetBits(9), StreamBits(data, at, 9));
}

// The file ending inside the entry: "Read ERROR" when the reader needs the first byte that is not there, in
// either form, and the run ends with status 1.
TEST_F(BitReaderTest, AFileThatEndsInsideTheEntryIsAReadError) {
  try {
    StartEntry(Pattern(100), 20000);
    ADD_FAILURE() << "the run went on";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Message("Read ERROR")});
  }

  const Bytes data = Pattern(16384 + 100);
  // The next 16 bits stay within the first read up to this bit; one more needs the second.
  const uint64_t lastInFirstRead = 16384 * 8 - 16;
  for (const Form form : {Form::WorkArea, Form::Register}) {
    SCOPED_TRACE(form == Form::Register ? "register form" : "WorkArea form");
    ResetHost(false);
    StartEntry(data, 20000);
    uint64_t at = 0;
    Take(data, at, lastInFirstRead, form);
    EXPECT_TRUE(MessageTexts().empty());
    ExpectEnd(data, at, 1, form, Message("Read ERROR"));
  }
}

// Read strictly, the 16 to 23 bits the reader holds ahead are no need, but one bit beyond the data is: it ends the
// run with "Unexpeted EOF", whichever form takes it, also when the other form took the bits before. Read as the
// installer reads, the stream goes on in zeros.
TEST_F(BitReaderTest, ReadStrictlyOneBitBeyondTheDataEndsTheRun) {
  for (uint32_t size : {0u, 1u, 3u, 16385u}) {
    const Bytes data = Pattern(size);
    const uint64_t bits = uint64_t{size} * 8;
    for (uint64_t last = 0; last <= std::min<uint64_t>(bits, 24); ++last) {
      for (const Form first : {Form::WorkArea, Form::Register}) {
        const Form second = first == Form::Register ? Form::WorkArea : Form::Register;
        SCOPED_TRACE(std::to_string(size) + " bytes, the last " + std::to_string(last) + " bits in the " +
                     (second == Form::Register ? "register form" : "WorkArea form"));
        for (const bool strict : {true, false}) {
          ResetHost(strict);
          StartEntry(data, size);
          uint64_t at = 0;
          Take(data, at, bits - last, first);
          Take(data, at, last, second);
          EXPECT_TRUE(MessageTexts().empty());
          if (strict) {
            ExpectEnd(data, at, 1, second, Message("Unexpeted EOF"));
          } else {
            Take(data, at, 100, second);
            EXPECT_TRUE(MessageTexts().empty()) << "the installer reads zeros";
          }
        }
      }
    }
  }
}

// The register form reads ahead of the WorkArea form and hands back what it took early: at whatever bit it hands
// over, the WorkArea form goes on with the same bits, the next 16 in BitBuf, and the file stands where the
// WorkArea form alone would have left it; so the reads stay those of FillBits, past the refills and the entry's end.
TEST_F(BitReaderTest, TheFormsHandOverAtAnyBitWithTheSameBitsAndReads) {
  for (const bool strict : {false, true}) {
    for (uint32_t size : {0u, 1u, 7u, 16384u, 16390u, 40000u}) {
      SCOPED_TRACE(std::to_string(size) + (strict ? " bytes, read strictly" : " bytes"));
      host::SetStrictReading(strict);
      const Bytes data = Pattern(size);
      const uint64_t end = uint64_t{size} * 8 + (strict ? 0 : 400);
      StartEntry(data, size);
      uint64_t at = 0;
      for (uint32_t stretch = 0; at < end; ++stretch) {
        const Form form = stretch % 2 == 0 ? Form::Register : Form::WorkArea;
        const uint64_t count = std::min<uint64_t>(end - at, (stretch * 97 + size) % 467);
        Take(data, at, count, form);
        ASSERT_EQ(Work->BitBuf, StreamBits(data, at, 16)) << "at bit " << at;
        ASSERT_EQ(FilePosition(), PositionAfter(size, at)) << "at bit " << at;
      }
      EXPECT_EQ(Reads, ReadsOf(size));
      EXPECT_TRUE(MessageTexts().empty());
    }
  }
}

}  // namespace
