// The packing pipeline: entries streamed into the installer in pieces, a file that stops shrinking part-way stored
// over what was written of it, the same bytes however far input is read ahead, and files that change under it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "builder_fixtures.h"
#include "encoder_fixtures.h"
#include "format/format.h"
#include "package/archive_reader.h"
#include "package/entry_packer.h"
#include "package/source_file.h"
#include "pe_fixture.h"

namespace {

constexpr size_t StubSize = 2048;
constexpr size_t SmallChunk = 32768;

class EntryPackerTest : public ::testing::Test {
 protected:
  builder_test::TempFolder Folder;

  void SetUp() override { builder_test::WriteFile(Path("stub.exe"), Bytes(StubSize, 0x90)); }
  std::string Path(const std::string& relative) const { return Folder.Path(relative); }

  PackSource FileSource(const std::string& name, const Bytes& data) {
    builder_test::WriteFile(Path(name), data);
    PackSource source;
    source.Entry = MakeFileEntry("", name, {});
    source.Path = Path(name);
    source.Size = data.size();
    return source;
  }

  // The archive PackEntries writes behind the stub, with the end marker the build adds.
  Bytes Pack(const std::vector<PackSource>& sources, const PackOptions& options, unsigned threads) {
    {
      InstallerWriter writer(ReadStub(Path("stub.exe")), Path("setup.exe"), InstallerSettings{});
      ThreadPool pool(threads);
      PackEntries(sources, options, pool, {}, writer);
      writer.Append(Bytes(EndMarkerSize, 0));
      writer.Commit();
    }
    const Bytes image = builder_test::ReadFile(Path("setup.exe"));
    return Bytes(image.begin() + StubSize, image.end());
  }
};

TEST_F(EntryPackerTest, FileThatStopsShrinkingPartWayIsStoredOverWhatWasWritten) {
  // Random bytes in chunks of 32 KB: each chunk comes out a little larger than it went in, but only the last one
  // takes the stream past the file's size, when three chunks are written already.
  const Bytes random = encoder_test::RandomBytes(3 * SmallChunk + 5000, 21);
  const Bytes text = encoder_test::TextLike(50000, 22);
  const std::vector<PackSource> sources = {FileSource("random.bin", random), FileSource("text.txt", text)};
  PackOptions options;
  options.Encoder.ChunkSize = SmallChunk;
  const Bytes archive = Pack(sources, options, 2);
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(archive);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].MethodId(), "-lh0-");
  EXPECT_EQ(entries[0].Header.CompressedSize, random.size());
  EXPECT_EQ(entries[0].Header.DataCrc, builder_test::ReferenceCrc16(random));
  const size_t dataAt = entries[0].Offset + entries[0].HeaderSize;
  EXPECT_EQ(Bytes(archive.begin() + static_cast<long>(dataAt), archive.begin() + static_cast<long>(dataAt + random.size())),
            random);
  // The next entry starts right behind the stored bytes, none of the abandoned stream left between.
  EXPECT_EQ(entries[1].Offset, dataAt + random.size());
  EXPECT_EQ(entries[1].MethodId(), "-lh7-");
  EXPECT_EQ(entries[1].Header.DataCrc, builder_test::ReferenceCrc16(text));
}

TEST_F(EntryPackerTest, ChecksumSummedWhileWritingIsThatOfTheFinishedFile) {
  // Reserved bytes filled later (the check word, each header) and a stream written over by its stored bytes: the sum
  // kept while writing must be that of the file as it ends up.
  builder_test::WriteFile(Path("pe-stub.exe"), pe_fixture::ImageWith({}));
  const std::vector<PackSource> sources = {FileSource("random.bin", encoder_test::RandomBytes(3 * SmallChunk + 5000, 23)),
                                           FileSource("text.txt", encoder_test::TextLike(50000, 24))};
  PackOptions options;
  options.Encoder.ChunkSize = SmallChunk;
  {
    InstallerWriter writer(ReadStub(Path("pe-stub.exe")), Path("setup.exe"), InstallerSettings{});
    const uint64_t checkWordAt = writer.Reserve(2);
    ThreadPool pool(2);
    const PackedEntries packed = PackEntries(sources, options, pool, {}, writer);
    writer.Fill(checkWordAt, Bytes{static_cast<uint8_t>(packed.CheckWord), static_cast<uint8_t>(packed.CheckWord >> 8)});
    writer.Append(Bytes(EndMarkerSize, 0));
    writer.Commit();
  }
  const Bytes image = builder_test::ReadFile(Path("setup.exe"));
  const uint32_t field = ParsePeImage(image).CheckSumOffset();
  PeChecksum readBack(field);
  readBack.Add(image);
  EXPECT_EQ(ReadU32(image.data() + field), readBack.Value());
  EXPECT_EQ(ReadArchiveHeaders(image, ReadU32(image.data() + SettingsBlockOffset) + 2u).at(0).MethodId(), "-lh0-");
}

TEST_F(EntryPackerTest, SameArchiveWhateverTheReadAheadAndTheThreads) {
  std::vector<PackSource> sources;
  for (int i = 0; i < 6; ++i)
    sources.push_back(FileSource("f" + std::to_string(i), encoder_test::Mixed(20000 + 70000 * static_cast<size_t>(i))));
  PackSource directory;
  directory.Entry = MakeDirectoryEntry("folder\xFF");
  sources.insert(sources.begin() + 2, directory);
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "plain");
    PackOptions options;
    options.Encoder.ChunkSize = SmallChunk;
    options.Encoder.Solid = solid;
    const Bytes wide = Pack(sources, options, 3);
    options.ReadAhead = 1;  // every piece written before the next is read
    EXPECT_EQ(Pack(sources, options, 3), wide);
    EXPECT_EQ(Pack(sources, options, 1), wide);
  }
}

TEST_F(EntryPackerTest, SolidArchiveTakesTheInstallersOwnEntriesOnlyInFront) {
  PackSource question;
  question.Entry = MakeFileEntry("", "!", Bytes{'G', 'o', '?'});
  question.Size = question.Entry.Data.size();
  PackSource nested = question;  // "sub/!" is a file like any other
  nested.Entry.DirName = "sub\xFF";
  const PackSource file = FileSource("a.txt", encoder_test::TextLike(1000, 25));
  PackOptions options;
  options.Encoder.Solid = true;
  EXPECT_NO_THROW(Pack({question, file, nested}, options, 1));
  EXPECT_THROW(Pack({file, question}, options, 1), std::logic_error);
  options.Encoder.Solid = false;
  EXPECT_NO_THROW(Pack({file, question}, options, 1));
}

TEST_F(EntryPackerTest, SourceFileNoticesAFileThatChangedSinceTheScan) {
  builder_test::WriteFile(Path("file"), Bytes(1000, 'x'));
  Bytes piece;
  {
    SourceFile shorter(Path("file"), 1001);  // the scan saw a byte more
    EXPECT_THROW(shorter.Read(piece, 4096), std::runtime_error);
  }
  {
    SourceFile longer(Path("file"), 999);
    try {
      longer.Read(piece, 4096);
      ADD_FAILURE() << "a file that grew was read";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("the file changed while it was read"), std::string::npos);
    }
  }
  SourceFile same(Path("file"), 1000);
  same.Read(piece, 600);
  EXPECT_EQ(piece.size(), 600u);
  same.Read(piece, 600);
  EXPECT_EQ(piece.size(), 400u);
  same.Read(piece, 600);
  EXPECT_TRUE(piece.empty());
  // A FIFO put where a file was is refused at once, not waited on for a writer.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_THROW(SourceFile(Path("fifo"), 10), std::runtime_error);
}

}  // namespace
