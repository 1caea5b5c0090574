// The encoder end to end: installers that mksfx builds with every method and level extract byte-identical with
// our core, lhasa and 7-Zip, and a plain reader finds every stream within its method's limits; the same output for
// any number of threads; the stored fallback and the probe for data that does not shrink.
#include <gtest/gtest.h>

#include "builder_fixtures.h"
#include "cli/build_command.h"
#include "encoder/chunk_probe.h"
#include "encoder/chunked_compression.h"
#include "encoder_fixtures.h"
#include "missing_prerequisite.h"
#include "test_support.h"

using builder_test::Quote;
using builder_test::RunShell;

namespace {

// ---- a plain reader of the compressed stream, independent of the decoder and of the encoder ----

class BitSource {
 public:
  explicit BitSource(const Bytes& data) : Data(data) {}
  uint32_t Get(unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++At) {
      const uint32_t bit = At / 8 < Data.size() ? (Data[At / 8] >> (7 - At % 8)) & 1 : 0;
      value = value << 1 | bit;
    }
    return value;
  }

 private:
  const Bytes& Data;
  size_t At = 0;
};

// A code as the header sent it: lengths, or one symbol that takes no bits.
struct SentCode {
  std::vector<uint8_t> Lengths;
  int Single = -1;
  // The symbols by length, and how many there are of each length, for decoding.
  std::vector<uint32_t> ByLength;
  uint32_t Count[17] = {};

  void Prepare() {
    for (uint32_t length = 1; length <= 16; ++length) {
      for (uint32_t s = 0; s < Lengths.size(); ++s) {
        if (Lengths[s] != length) continue;
        ByLength.push_back(s);
        ++Count[length];
      }
    }
  }
};

// Decodes one symbol the canonical way: the codes of each length follow those of the length before.
uint32_t Decode(BitSource& in, const SentCode& code) {
  if (code.Single >= 0) return static_cast<uint32_t>(code.Single);
  uint32_t value = 0;
  uint32_t first = 0;
  uint32_t index = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    value |= in.Get(1);
    if (value - first < code.Count[length]) return code.ByLength[index + value - first];
    index += code.Count[length];
    first = (first + code.Count[length]) << 1;
    value <<= 1;
  }
  ADD_FAILURE() << "no symbol has this code";
  return 0;
}

struct StreamFacts {
  Bytes Output;
  size_t Blocks = 0;
  uint32_t LargestBlock = 0;
  uint32_t SmallestBlock = UINT32_MAX;
  uint32_t LongestLitLenCode = 0;
  uint32_t LongestOtherCode = 0;
  uint32_t MostPositionSymbols = 0;  // the count field, or the one symbol + 1
  uint32_t FarthestPosition = 0;
};

void CheckComplete(const SentCode& code, const char* what) {
  if (code.Single >= 0) return;
  uint64_t space = 0;
  for (uint8_t length : code.Lengths)
    if (length != 0) space += uint64_t{1} << (16 - length);
  EXPECT_EQ(space, uint64_t{1} << 16) << what << " code is not complete";
}

SentCode ReadThreeBitLengths(BitSource& in, uint32_t n, unsigned countBits, bool zeroRun, StreamFacts& facts) {
  SentCode code;
  const uint32_t count = in.Get(countBits);
  if (count == 0) {
    code.Single = static_cast<int>(in.Get(countBits));
    EXPECT_LT(static_cast<uint32_t>(code.Single), n);
    return code;
  }
  EXPECT_LE(count, n);
  code.Lengths.assign(n, 0);
  for (uint32_t i = 0; i < count && i < n;) {
    uint32_t length = in.Get(3);
    if (length == 7)
      while (in.Get(1) == 1) ++length;
    facts.LongestOtherCode = std::max(facts.LongestOtherCode, length);
    code.Lengths[i++] = static_cast<uint8_t>(length);
    if (zeroRun && i == 3) i += in.Get(2);
  }
  code.Prepare();
  return code;
}

StreamFacts ReadStream(const Bytes& packed, size_t size, uint32_t positionSymbols, unsigned positionBits) {
  StreamFacts facts;
  BitSource in(packed);
  while (facts.Output.size() < size) {
    uint32_t blockSize = in.Get(16);
    ++facts.Blocks;
    facts.LargestBlock = std::max(facts.LargestBlock, blockSize);
    facts.SmallestBlock = std::min(facts.SmallestBlock, blockSize);
    if (blockSize == 0) blockSize = 65536;
    const SentCode lengthCode = ReadThreeBitLengths(in, 19, 5, true, facts);
    CheckComplete(lengthCode, "code-length");
    SentCode litLen;
    const uint32_t count = in.Get(9);
    if (count == 0) {
      litLen.Single = static_cast<int>(in.Get(9));
    } else {
      litLen.Lengths.assign(510, 0);
      for (uint32_t i = 0; i < count;) {
        const uint32_t symbol = Decode(in, lengthCode);
        if (symbol >= 3) {
          litLen.Lengths[i++] = static_cast<uint8_t>(symbol - 2);
          facts.LongestLitLenCode = std::max(facts.LongestLitLenCode, symbol - 2);
        } else {
          i += symbol == 0 ? 1 : symbol == 1 ? in.Get(4) + 3 : in.Get(9) + 20;
        }
      }
      CheckComplete(litLen, "literal/length");
      litLen.Prepare();
    }
    const SentCode position = ReadThreeBitLengths(in, positionSymbols, positionBits, false, facts);
    CheckComplete(position, "position");
    uint32_t listed = position.Single >= 0 ? static_cast<uint32_t>(position.Single) + 1 : 0;
    for (uint32_t j = 0; j < position.Lengths.size(); ++j)
      if (position.Lengths[j] != 0) listed = j + 1;
    facts.MostPositionSymbols = std::max(facts.MostPositionSymbols, listed);
    for (uint32_t k = 0; k < blockSize && facts.Output.size() < size; ++k) {
      const uint32_t symbol = Decode(in, litLen);
      if (symbol < 256) {
        facts.Output.push_back(static_cast<uint8_t>(symbol));
        continue;
      }
      const uint32_t j = Decode(in, position);
      const uint32_t p = j <= 1 ? j : (1u << (j - 1)) + in.Get(j - 1);
      facts.FarthestPosition = std::max(facts.FarthestPosition, p);
      if (p >= facts.Output.size()) {
        ADD_FAILURE() << "a match reaches before the data";
        return facts;
      }
      for (uint32_t i = 0; i < symbol - 253; ++i) facts.Output.push_back(facts.Output[facts.Output.size() - p - 1]);
    }
  }
  return facts;
}

struct MethodCase {
  char Digit;
  uint32_t Window;
  uint32_t PositionSymbols;  // what every reader knows: NP 14, 16 and 17
  unsigned PositionBits;
};
constexpr MethodCase Methods[] = {{'5', 8192, 14, 4}, {'6', 32768, 16, 5}, {'7', 65536, 17, 5}};
constexpr LzhLevel Levels[] = {LzhLevel::Fast, LzhLevel::Normal, LzhLevel::Best};
std::string NameOf(LzhLevel level) {
  return level == LzhLevel::Fast ? "fast" : level == LzhLevel::Normal ? "normal" : "best";
}

// Each entry's stream as the plain reader finds it: the data back, within the method's limits.
void ExpectWithinLimits(const Bytes& packed, const Bytes& original, const MethodCase& method, const std::string& name) {
  const StreamFacts facts = ReadStream(packed, original.size(), method.PositionSymbols, method.PositionBits);
  ASSERT_EQ(facts.Output.size(), original.size());
  EXPECT_TRUE(facts.Output == original);
  EXPECT_LT(facts.FarthestPosition, method.Window);
  EXPECT_LE(facts.MostPositionSymbols, method.PositionSymbols);
  EXPECT_LE(facts.LongestLitLenCode, 16u);
  EXPECT_LE(facts.LongestOtherCode, 16u);
  EXPECT_GE(facts.SmallestBlock, 1u);  // never the 0 that means 65,536
  if (name == "longest-codes") {
    EXPECT_EQ(facts.LongestLitLenCode, 16u);
  }
  if (name == "megabytes") {
    EXPECT_GT(facts.Blocks, 3u);
  }
  if (name == "window-edges") {
    EXPECT_EQ(facts.FarthestPosition, method.Window - 1);
  }
}

constexpr size_t StubSize = 2048;

class LzhEncoderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    UseAsModule((Folder / "setup.exe").string());
    builder_test::WriteFile(Path("stub.exe"), Bytes(StubSize, 0x4D));
    Samples = encoder_test::VariedSamples();
    Samples.push_back({"megabytes", encoder_test::Megabytes(3 << 20)});
    for (const encoder_test::Sample& sample : Samples) builder_test::WriteFile(Path("in/" + sample.Name), sample.Data);
    for (auto& [name, data] : builder_test::FilesBelow(Path("in"))) Expected.emplace_back("in/" + name, data);
  }

  std::string Path(const std::string& relative) const { return (Folder / relative).string(); }

  // Builds an installer of the folder "in" and writes the archive behind the stub to a file of its own.
  std::string BuildArchive(char method, LzhLevel level, unsigned threads, const std::string& name) {
    BuildRequest request;
    request.OutputPath = Path(name + ".exe");
    request.StubPath = Path("stub.exe");
    request.Paths = {{Folder.string(), "in"}};
    request.Encoder = EncoderSettings{method, level};
    request.Threads = threads;
    RunBuild(request);
    const Bytes image = builder_test::ReadFile(request.OutputPath);
    builder_test::WriteFile(Path(name + ".lzh"), Bytes(image.begin() + StubSize, image.end()));
    return Path(name + ".lzh");
  }

  const Bytes& Original(const std::string& name) const {
    for (const encoder_test::Sample& sample : Samples)
      if (sample.Name == name) return sample.Data;
    throw std::logic_error("no sample " + name);
  }

  std::vector<encoder_test::Sample> Samples;
  std::vector<std::pair<std::string, Bytes>> Expected;
};

// The stream of data added in pieces of the given size, or nothing when it is to be stored.
std::optional<Bytes> Compress(const Bytes& data, char digit, LzhLevel level, unsigned threads,
                              size_t chunk = ChunkBytes, size_t piece = SIZE_MAX) {
  if (digit == '0') return std::nullopt;
  ThreadPool pool(threads);
  ChunkedCompression compression(EncoderSettings{digit, level, chunk}, pool);
  for (size_t at = 0; at < data.size(); at += std::min(piece, data.size() - at))
    compression.Add(data.data() + at, std::min(piece, data.size() - at));
  compression.Close();
  BitString stream;
  while (compression.HasSent()) AppendBits(stream, compression.TakeNext().Bits);
  if (!Shrinks(stream.Bits, data.size())) return std::nullopt;
  return stream.Data;
}

}  // namespace

TEST_F(LzhEncoderTest, EveryMethodAndLevelExtractsByteIdenticalWithOurCoreLhasaAndSevenZip) {
  const bool lhasa = builder_test::ToolAvailable("lhasa");
  const bool sevenZip = builder_test::ToolAvailable("7zz");
  std::vector<std::pair<MethodCase, LzhLevel>> cases = {{{'0', 0, 0, 0}, LzhLevel::Normal}};
  for (const MethodCase& method : Methods)
    for (LzhLevel level : Levels) cases.emplace_back(method, level);
  for (const auto& [method, level] : cases) {
    const std::string name = std::string("lh") + method.Digit + "-" + NameOf(level);
    SCOPED_TRACE(name);
    const std::string archive = BuildArchive(method.Digit, level, 2, name);
    const Bytes archiveBytes = builder_test::ReadFile(archive);

    std::vector<std::pair<std::string, Bytes>> ours;
    for (const auto& [entry, data] : DecodeArchive(archive)) {
      SCOPED_TRACE(entry.FileName);
      ours.emplace_back("in/" + entry.FileName, data);
      const bool stored = method.Digit == '0' || entry.FileName == "empty" || entry.FileName == "one" ||
                          entry.FileName == "random";
      EXPECT_EQ(entry.MethodId(), std::string("-lh") + (stored ? '0' : method.Digit) + "-");
      if (stored) continue;
      EXPECT_LT(entry.Header.CompressedSize, entry.Header.UncompressedSize);
      const auto dataAt = archiveBytes.begin() + static_cast<std::ptrdiff_t>(entry.Offset + entry.HeaderSize);
      ExpectWithinLimits(Bytes(dataAt, dataAt + entry.Header.CompressedSize), Original(entry.FileName), method,
                         entry.FileName);
    }
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, Expected);

    if (lhasa) {
      const std::string into = Path(name + "-lhasa");
      std::filesystem::create_directory(into);
      ASSERT_EQ(RunShell("lhasa xqw=" + Quote(into) + " " + Quote(archive)), 0);
      EXPECT_EQ(builder_test::FilesBelow(into), Expected);
    }
    if (sevenZip) {
      const std::string into = Path(name + "-7z");
      ASSERT_EQ(RunShell("7zz x -y -o" + Quote(into) + " " + Quote(archive) + " >/dev/null"), 0);
      EXPECT_EQ(builder_test::FilesBelow(into), Expected);
    }
  }
  if (!lhasa || !sevenZip) MISSING_PREREQUISITE("lhasa or 7zz is not installed; checked with our core only");
}

TEST_F(LzhEncoderTest, InstallerIsTheSameForOneTwoAndFourThreads) {
  // Many entries compress at once, and the large one in parallel chunks.
  const Bytes one = builder_test::ReadFile(BuildArchive('7', LzhLevel::Fast, 1, "one"));
  EXPECT_EQ(builder_test::ReadFile(BuildArchive('7', LzhLevel::Fast, 2, "two")), one);
  EXPECT_EQ(builder_test::ReadFile(BuildArchive('7', LzhLevel::Fast, 4, "four")), one);
}

TEST(LzhEncoder, StreamIsTheSameWhateverTheNumberOfThreadsAndThePiecesItIsReadIn) {
  // Chunks of 32 KB, so that a small input makes many.
  constexpr size_t Chunk = 32768;
  const Bytes data = encoder_test::Mixed(5 * Chunk + 999);
  for (LzhLevel level : Levels) {
    SCOPED_TRACE(NameOf(level));
    const std::optional<Bytes> one = Compress(data, '7', level, 1, Chunk);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(Compress(data, '7', level, 2, Chunk), one);
    EXPECT_EQ(Compress(data, '7', level, 3, Chunk, 1000), one);
    EXPECT_EQ(Compress(data, '7', level, 2, Chunk, Chunk + 1), one);
  }
}

TEST(LzhEncoder, StoresWhatDoesNotShrinkAndNamesTheMethod) {
  const EncoderSettings settings{'6', LzhLevel::Normal};
  EXPECT_EQ(MethodIdFor(settings, false), "-lh0-");
  EXPECT_EQ(MethodIdFor(settings, true), "-lh6-");
  // Two copies of the same random kilobytes shrink; one copy does not.
  Bytes twice = encoder_test::RandomBytes(20000, 1);
  twice.insert(twice.end(), twice.begin(), twice.end());
  EXPECT_FALSE(Compress(twice, '5', LzhLevel::Fast, 1).has_value());  // 20,000 back is beyond -lh5-'s reach
  EXPECT_TRUE(Compress(twice, '6', LzhLevel::Fast, 1).has_value());
  EXPECT_FALSE(Compress(encoder_test::TextLike(5000, 1), '0', LzhLevel::Best, 1).has_value());
}

TEST(LzhEncoder, ProbeSeesRandomDataOnlyWhenNothingRepeats) {
  const Bytes random = encoder_test::RandomBytes(300000, 2);
  EXPECT_TRUE(LooksIncompressible(random.data(), 0, random.size(), Lh7Limits));
  const Bytes text = encoder_test::TextLike(300000, 2);
  EXPECT_FALSE(LooksIncompressible(text.data(), 0, text.size(), Lh7Limits));
  // Random bytes that repeat what came 30,000 bytes before: the window before the chunk counts.
  Bytes repeated = encoder_test::RandomBytes(30000, 3);
  repeated.insert(repeated.end(), repeated.begin(), repeated.end());
  EXPECT_FALSE(LooksIncompressible(repeated.data(), 30000, repeated.size(), Lh7Limits));
  EXPECT_TRUE(LooksIncompressible(repeated.data(), 30000, repeated.size(), Lh5Limits));
}
