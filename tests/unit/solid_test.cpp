// Solid installers: the window simulation against the stub's own walk, installers that come back whole through
// mksfx test and extract, the order of their entries, and the options and scripts that --solid refuses.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>

#include "archive/walk.h"
#include "builder_fixtures.h"
#include "encoder/lzh_encoder.h"
#include "encoder/solid_window.h"
#include "encoder_fixtures.h"
#include "format/format.h"
#include "package/archive_reader.h"
#include "package/solid_order.h"
#include "test_support.h"

using builder_test::WriteFile;

namespace {

// An entry of each kind the walk meets, its data packed as the method says.
TestEntry Entry(const std::string& name, const Bytes& data, char method) {
  if (method == 'd') return MakeDirectoryEntry(name + "\xFF");
  TestEntry entry = MakeFileEntry("", name, data);
  if (method != '0' && !data.empty()) {
    entry.MethodId = std::string("-lh") + method + "-";
    entry.PackedData = EncodeChunk(data.data(), 0, data.size(), EncoderSettings{method, LzhLevel::Fast}).Data;
  }
  return entry;
}

// Data that the window's contents identify: each entry's bytes start from its own seed.
Bytes DataOf(size_t size, uint32_t seed) {
  return seed % 2 == 0 ? encoder_test::TextLike(size, seed) : encoder_test::RandomBytes(size, seed);
}

class SolidWindowTest : public CoreTest {
 protected:
  // Runs the stub's scan and extraction over the archive from start-up's zeroed window, writing nothing, and
  // returns its window afterwards.
  Bytes StubWindowAfter(const std::vector<TestEntry>& entries) {
    std::memset(static_cast<void*>(Work), 0, sizeof *Work);
    host::Reset();
    UseAsModule(WriteInstallerImage(EncodeArchive(entries)));
    host::DiscardOutput(true);
    EXPECT_TRUE(WalkArchive(nullptr, Pass::Scan));
    EXPECT_TRUE(WalkArchive(nullptr, Pass::Extract));
    EXPECT_TRUE(host::Messages().size() <= 1) << MessageTexts().back();  // the question, if there is one
    return Bytes(Work->Window, Work->Window + SolidWindow::Size);
  }

  // The simulation fed in the order the stub decodes: the scan's "!" and "$", then the others; folders write
  // nothing.
  static Bytes SimulatedWindowAfter(const std::vector<TestEntry>& entries) {
    SolidWindow window;
    auto feed = [&](bool reserved) {
      for (const TestEntry& entry : entries) {
        const bool isReserved = entry.FileName == "!" || entry.FileName == "$";
        if (isReserved != reserved || entry.MethodId == "-lhd-") continue;
        window.StartEntry();
        window.Write(entry.Data.data(), entry.Data.size());
      }
    };
    feed(true);
    feed(false);
    return window.Contents();
  }
};

TEST_F(SolidWindowTest, SimulationLeavesTheWindowAsTheStubsWalkDoes) {
  const size_t sizes[] = {0, 1, 100, 4095, 30000, 65535, 65536, 65537, 131072, 140001};
  const char methods[] = {'0', '5', '6', '7', 'd'};
  const Bytes script = {'$', 'F', 'l', 'a', 'g', '=', '0', '\r', '\n'};
  encoder_test::Random random(15);
  for (int sequence = 0; sequence < 12; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    std::vector<TestEntry> entries;
    // As the builder makes them: the script and the question first.
    if (sequence % 3 != 0) entries.push_back(Entry("$", script, '7'));
    if (sequence % 2 != 0) entries.push_back(Entry("!", encoder_test::TextLike(700, 3), "07"[sequence % 4 / 2]));
    const size_t count = 2 + random.Below(6);
    for (size_t i = 0; i < count; ++i) {
      const char method = methods[random.Below(std::size(methods))];
      const size_t size = sizes[random.Below(std::size(sizes))];
      entries.push_back(Entry("e" + std::to_string(i), DataOf(size, random.Next()), method));
    }
    // The kinds and sizes the stub treats apart, last: what an entry leaves is what the next one finds.
    const char lastMethod = methods[sequence % std::size(methods)];
    const size_t lastSize = sizes[sequence % 4 == 0 ? 0 : 6 + sequence % 4];
    entries.push_back(Entry("last", DataOf(lastSize, random.Next()), lastMethod));
    EXPECT_EQ(StubWindowAfter(entries), SimulatedWindowAfter(entries));
  }
}

TEST_F(SolidWindowTest, TheScanDecodesTheQuestionAndTheScriptBeforeEveryOtherEntry) {
  // A question further on is still decoded first, in the scan; the extraction passes over it.
  const std::vector<TestEntry> entries = {Entry("a", DataOf(70000, 2), '7'), Entry("!", DataOf(900, 4), '7'),
                                         Entry("b", DataOf(5000, 6), '0')};
  EXPECT_EQ(StubWindowAfter(entries), SimulatedWindowAfter(entries));
}

using Outcome = builder_test::MksfxOutcome;

class SolidBuildTest : public ::testing::Test {
 protected:
  builder_test::TempFolder Folder;

  void SetUp() override {
    WriteFile(Path("stub.exe"), builder_test::FakeStub(2048, 0x90));
    // Files much alike, as in an application's folder: each one compresses far better after the one before it.
    const Bytes base = encoder_test::TextLike(20000, 9);
    for (int i = 0; i < 12; ++i) {
      Bytes variant = base;
      for (int k = 0; k < 20; ++k) variant[(i * 977 + k * 613) % variant.size()] = static_cast<uint8_t>('A' + i);
      WriteFile(Path("tree/src/module" + std::to_string(i) + ".txt"), variant);
      WriteFile(Path("tree/include/module" + std::to_string(i) + ".h"), Bytes(base.begin(), base.begin() + 3000 + i));
    }
    WriteFile(Path("tree/empty.txt"), Bytes{});
    WriteFile(Path("tree/window.bin"), encoder_test::TextLike(65536, 11));
    WriteFile(Path("tree/random.bin"), encoder_test::RandomBytes(70000, 12));  // stored, yet in the window
    WriteFile(Path("tree/large.bin"), encoder_test::Mixed(1500000));
    std::filesystem::create_directories(Path("tree/empty folder"));
    WriteFile(Path("script"), "$WindowTitle=Solid\r\n$Flag=17\r\n");
  }

  std::string Path(const std::string& relative) const { return Folder.Path(relative); }

  Outcome Mksfx(const std::vector<std::string>& arguments) {
    return builder_test::RunMksfxCaptured(arguments, Path("no-such-folder"));
  }
  Outcome Build(const std::string& name, const std::vector<std::string>& rest) {
    std::vector<std::string> arguments = {"build", "-o", Path(name), "--stub", Path("stub.exe")};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return Mksfx(arguments);
  }
  std::vector<ParsedEntry> Headers(const std::string& name) {
    const Bytes image = builder_test::ReadFile(Path(name));
    return ReadArchiveHeaders(Bytes(image.begin() + 2048, image.end()));
  }
  // The compressed bytes of the entries in one folder.
  uint64_t PackedBelow(const std::string& name, const std::string& dirName) {
    uint64_t packed = 0;
    for (const ParsedEntry& entry : Headers(name))
      if (entry.DirName == dirName) packed += entry.Header.CompressedSize;
    return packed;
  }
};

TEST_F(SolidBuildTest, SolidInstallersComeBackWholeThroughTestAndExtract) {
  for (const char* level : {"fast", "normal", "best"}) {
    SCOPED_TRACE(level);
    const Outcome built = Build("solid.exe", {"--solid", "--level", level, "--script", Path("script"), "--question",
                                              "Install?", "--check-word", "-C", Path("tree"), "."});
    ASSERT_EQ(built.Status, 0) << built.Err;
    const Outcome tested = Mksfx({"test", Path("solid.exe")});
    EXPECT_EQ(tested.Status, 0) << tested.Out << tested.Err;
    std::filesystem::remove_all(Path("out"));
    const Outcome extracted = Mksfx({"extract", "--yes", "-C", Path("out"), Path("solid.exe")});
    ASSERT_EQ(extracted.Status, 0) << extracted.Err;
    EXPECT_EQ(builder_test::FilesBelow(Path("out")), builder_test::FilesBelow(Path("tree")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("out/empty folder")));
  }
  // The same files without --solid: every entry starts afresh, and the files much alike take many times more.
  ASSERT_EQ(Build("plain.exe", {"--script", Path("script"), "-C", Path("tree"), "."}).Status, 0);
  ASSERT_EQ(Build("solid.exe", {"--solid", "--script", Path("script"), "-C", Path("tree"), "."}).Status, 0);
  EXPECT_LT(PackedBelow("solid.exe", "src\xFF") * 5, PackedBelow("plain.exe", "src\xFF"));
}

TEST_F(SolidBuildTest, SolidInstallerOverwritesWithoutAskingAndNeverSkips) {
  ASSERT_EQ(Build("solid.exe", {"--solid", "-C", Path("tree"), "."}).Status, 0);
  const Bytes image = builder_test::ReadFile(Path("solid.exe"));
  const uint8_t flags = image[SettingsBlockOffset + offsetof(SettingsBlock, SettingsFlags)];
  EXPECT_EQ(flags & (FlagOverwriteWithoutAsking | FlagNoSkipNotOlder), FlagOverwriteWithoutAsking | FlagNoSkipNotOlder);
}

TEST_F(SolidBuildTest, SameFilesGiveTheSameSolidInstallerWhateverTheThreads) {
  ASSERT_EQ(Build("one.exe", {"--solid", "--threads", "1", "-C", Path("tree"), "."}).Status, 0);
  ASSERT_EQ(Build("three.exe", {"--solid", "--threads", "3", "-C", Path("tree"), "."}).Status, 0);
  EXPECT_EQ(builder_test::ReadFile(Path("one.exe")), builder_test::ReadFile(Path("three.exe")));
}

TEST_F(SolidBuildTest, FoldersComeFirstThenFilesOfOneKindTogether) {
  ASSERT_EQ(Build("solid.exe", {"--solid", "-C", Path("tree"), "."}).Status, 0);
  std::vector<std::string> names;
  for (const ParsedEntry& entry : Headers("solid.exe")) {
    std::string name = entry.DirName + entry.FileName;
    for (char& c : name)
      if (c == '\xFF') c = '/';
    names.push_back(name);
  }
  const std::vector<std::string> start = {"empty folder/", "include/",          "src/",
                                          "large.bin",     "random.bin",        "window.bin",
                                          "include/module0.h", "include/module1.h", "include/module10.h"};
  ASSERT_GT(names.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + start.size()), start);
  EXPECT_EQ(names.back(), "src/module9.txt");
}

TEST(SolidOrder, EveryFolderComesBeforeWhatItHolds) {
  std::vector<SourceItem> items;
  auto add = [&](const std::string& dir, const std::string& name, uint64_t size) {
    SourceItem item;
    item.DirName = dir;
    item.FileName = name;
    item.IsDirectory = name.empty();
    item.Size = size;
    items.push_back(item);
  };
  auto folder = [&](const std::string& dir) { add(dir, "", 0); };
  auto file = add;
  folder("b\xFF");
  file("b\xFF", "z.c", 10);
  folder("b\xFF" "a\xFF");
  file("b\xFF" "a\xFF", "y.c", 5);
  file("b\xFF" "a\xFF", "y.h", 5);
  file("", "y.c", 7);
  file("", "Makefile", 1);
  const std::vector<SourceItem> ordered = SolidOrder(items);
  std::vector<std::string> names;
  for (const SourceItem& item : ordered) names.push_back(item.DirName + item.FileName);
  // No extension first; then .c by name, the larger first; then .h.
  EXPECT_EQ(names, (std::vector<std::string>{"b\xFF", "b\xFF" "a\xFF", "Makefile", "y.c", "b\xFF" "a\xFF" "y.c",
                                             "b\xFF" "z.c", "b\xFF" "a\xFF" "y.h"}));
}

TEST_F(SolidBuildTest, RefusesWhatWouldLeaveAnEntryUndecoded) {
  WriteFile(Path("ask.script"), "$Flag=512\r\n");
  WriteFile(Path("skip.script"), "$flag=2048\r\n");
  WriteFile(Path("undone.script"), "$Flag=2\r\n$Flag=512\r\n");
  WriteFile(Path("archive.lzh"), EncodeArchive({MakeFileEntry("", "a.txt", {'a'})}));
  const struct {
    std::vector<std::string> Options;
    const char* Message;
  } cases[] = {
      {{"--script", Path("ask.script")}, "turns \"overwrite without asking\" off"},
      {{"--script", Path("skip.script")}, "turns \"skip not older\" on"},
      {{"--script", Path("undone.script")}, "turns \"overwrite without asking\" off"},
      {{"--method", "lh0"}, "--solid needs a method that compresses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> rest = {"--solid"};
    rest.insert(rest.end(), c.Options.begin(), c.Options.end());
    rest.push_back(Path("tree"));
    const Outcome outcome = Build("solid.exe", rest);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_NE(outcome.Err.find(c.Message), std::string::npos) << outcome.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("solid.exe")));
  }
  const Outcome archive = Build("solid.exe", {"--solid", "--archive", Path("archive.lzh")});
  EXPECT_EQ(archive.Status, 1);
  EXPECT_NE(archive.Err.find("--solid compresses the files itself"), std::string::npos) << archive.Err;
  // A script may change the flags as long as it ends with both as --solid set them.
  WriteFile(Path("redone.script"), "$Flag=512\r\n$Flag=2\r\n$Flag=8\r\n");
  EXPECT_EQ(Build("solid.exe", {"--solid", "--script", Path("redone.script"), Path("tree")}).Status, 0);
}

}  // namespace
