// Entry extraction on the host: files, folders, times, attributes, the overwrite policy, the failures that
// end the walk, the command, and both name modes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "archive/walk.h"
#include "state/errors.h"
#include "test_stream.h"
#include "test_support.h"

namespace {

constexpr uint32_t EntryTime = 1600000000;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TestEntry File(const std::string& dir, const std::string& name, const std::string& text, uint32_t time = EntryTime) {
  return MakeFileEntry(dir, name, Text(text), time);
}

class ExtractTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Destination = (Folder / "dest").string();
    std::filesystem::create_directories(Destination);
    std::strcpy(Work->DestinationDir, Destination.c_str());
    host::SetMaxComponentLength(255);
  }
  bool Extract(const std::vector<TestEntry>& entries, const std::string& command = "") {
    UseAsModule(WriteInstallerImage(EncodeArchive(entries)));
    std::strcpy(Work->Settings.Command, command.c_str());
    return WalkArchive(nullptr, Pass::Extract);
  }
  std::string Out(const std::string& relative) const { return Destination + "/" + relative; }
  std::string Content(const std::string& relative) {
    const Bytes bytes = ReadFileBytes(Out(relative));
    return std::string(bytes.begin(), bytes.end());
  }
  std::string Quoted(const std::string& path, const char* message) { return "\"" + path + "\" " + message; }
  // An existing file with the given modification time.
  void Existing(const std::string& relative, uint32_t time, const std::string& text = "old") {
    const std::string path = Out(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile("tmp", Text(text));
    std::filesystem::rename(Folder / "tmp", path);
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static struct stat Stat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
  }
  std::string Destination;
};

TEST_F(ExtractTest, EntriesLandWithFoldersTimesAndTheCommandStartsAfterwards) {
  TestEntry timed = File("docs\xFF", "a.txt", "alpha");
  timed.WindowsTimes = WindowsFileTimes{UnixToFileTime(1000000000), UnixToFileTime(1100000000),
                                        UnixToFileTime(1200000000)};
  TestEntry unix = File("", "b.txt", "beta", 1300000001);
  unix.OsId = 'U';
  unix.WindowsTimes = timed.WindowsTimes;  // ignored for this system
  EXPECT_TRUE(Extract({MakeDirectoryEntry("empty\xFF"), timed, unix, File("", "zero.txt", ""),
                       File("", "!", "never written"), File("", "$", "$Command=x")},
                      "  notepad readme.txt"));
  EXPECT_TRUE(host::Messages().empty());
  // Times first: reading the files moves their access times.
  EXPECT_EQ(Stat(Out("docs/a.txt")).st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(Stat(Out("docs/a.txt")).st_atim.tv_sec, 1200000000);
  EXPECT_EQ(Stat(Out("b.txt")).st_mtim.tv_sec, 1300000001);
  EXPECT_EQ(Stat(Out("b.txt")).st_atim.tv_sec, 1300000001);
  EXPECT_TRUE(std::filesystem::is_directory(Out("empty")));
  EXPECT_EQ(Content("docs/a.txt"), "alpha");
  EXPECT_EQ(Content("b.txt"), "beta");
  EXPECT_EQ(Content("zero.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(Out("!")));
  EXPECT_FALSE(std::filesystem::exists(Out("$")));
  ASSERT_EQ(host::Commands().size(), 1u);
  EXPECT_EQ(host::Commands()[0].program, "notepad");
  EXPECT_EQ(host::Commands()[0].parameters, "readme.txt");
  EXPECT_EQ(host::Commands()[0].directory, Destination);
  EXPECT_EQ(Work->OutputFile, NoFile);
}

TEST_F(ExtractTest, EachEntryShowsItsShortenedPathAndStartsItsProgressAtZero) {
  std::strcpy(Work->DestinationDir, "");
  host::SetOutputRoot(Destination);
  EXPECT_TRUE(Extract({File("a long folder name\xFF", "and a long file name.txt", "x")}));
  const std::vector<host::RecordedLabel>& labels = host::Labels();
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0].controlId, 101);
  EXPECT_EQ(labels[0].text, "a l.../and a long file name.txt");
  EXPECT_EQ(labels[1].controlId, 102);
  EXPECT_EQ(labels[1].text, "Extract... 0%");
  EXPECT_EQ(labels.back().text, "Extract... 100%");
}

// The overwrite policy for an existing file, decided by the flags, the times and the question's answer.
struct PolicyCase {
  const char* name;
  bool skipNotOlder;
  bool overwrite;
  int64_t existingAge;  // seconds the existing file is older than the entry (negative: newer)
  std::vector<MessageAnswer> answers;
  bool asked;
  bool replaced;
  bool walkGoesOn;
};

const PolicyCase PolicyCases[] = {
    {"same time is not older", true, false, 0, {}, false, false, true},
    {"newer is not older", true, true, -50, {}, false, false, true},
    {"one second older is asked, Yes", true, false, 1, {MessageAnswer::Yes}, true, true, true},
    {"older without asking", true, true, 1, {}, false, true, true},
    {"no skipping: newer replaced without asking", false, true, -50, {}, false, true, true},
    {"asked: No keeps it and goes on", false, false, 0, {MessageAnswer::No}, true, false, true},
    {"asked: Cancel ends the walk", false, false, 0, {MessageAnswer::Cancel}, true, false, false},
};

TEST_F(ExtractTest, OverwritePolicy) {
  for (const PolicyCase& c : PolicyCases) {
    SCOPED_TRACE(c.name);
    host::Reset();
    host::SetMaxComponentLength(255);
    std::filesystem::remove_all(Destination);
    Existing("a.txt", static_cast<uint32_t>(EntryTime - c.existingAge));
    SkipNotOlder = c.skipNotOlder;
    OverwriteWithoutAsking = c.overwrite;
    for (MessageAnswer answer : c.answers) host::QueueAnswer(answer);
    EXPECT_EQ(Extract({File("", "a.txt", "new"), File("", "b.txt", "next")}, "setup.exe"), c.walkGoesOn);
    EXPECT_EQ(Content("a.txt"), c.replaced ? "new" : "old");
    EXPECT_EQ(std::filesystem::exists(Out("b.txt")), c.walkGoesOn);
    EXPECT_EQ(host::Commands().size(), c.walkGoesOn ? 1u : 0u);
    if (c.asked) {
      ASSERT_EQ(host::Messages().size(), 1u);
      EXPECT_EQ(host::Messages()[0].text, Quoted(Out("a.txt"), "Overwrite?"));
      EXPECT_EQ(host::Messages()[0].kind, MessageKind::OverwriteQuestion);
      EXPECT_EQ(host::Messages()[0].caption, "Setup");
    } else {
      EXPECT_TRUE(host::Messages().empty());
    }
  }
}

TEST_F(ExtractTest, ADirectoryInTheWayIsKeptWhenSkippingAndAnOpenErrorWhenReplaced) {
  std::filesystem::create_directories(Out("a.txt"));
  SkipNotOlder = true;
  EXPECT_TRUE(Extract({File("", "a.txt", "new")}));
  EXPECT_TRUE(host::Messages().empty());
  SkipNotOlder = false;
  OverwriteWithoutAsking = true;
  EXPECT_FALSE(Extract({File("", "a.txt", "new"), File("", "b.txt", "b")}, "setup.exe"));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Quoted(Out("a.txt"), MsgOpenError)});
  EXPECT_FALSE(std::filesystem::exists(Out("b.txt")));
  EXPECT_TRUE(host::Commands().empty());
  EXPECT_EQ(Work->ErrorFlag, 1);
}

TEST_F(ExtractTest, ExistingDirectoryEntryIsNeverAsked) {
  std::filesystem::create_directories(Out("docs"));
  EXPECT_TRUE(Extract({MakeDirectoryEntry("docs\xFF"), File("docs\xFF", "a.txt", "a")}));
  EXPECT_TRUE(host::Messages().empty());
  EXPECT_EQ(Content("docs/a.txt"), "a");
}

TEST_F(ExtractTest, ReadOnlyFileIsReplacedOnlyWhenAttributesAreRestored) {
  Existing("a.txt", 0);
  ASSERT_EQ(chmod(Out("a.txt").c_str(), 0444), 0);
  SkipNotOlder = false;
  OverwriteWithoutAsking = true;
  EXPECT_FALSE(Extract({File("", "a.txt", "new")}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Quoted(Out("a.txt"), MsgOpenError)});
  EXPECT_EQ(Content("a.txt"), "old");

  host::Reset();
  Work->Settings.RestoreAttributes = '/';
  TestEntry readOnly = MakeFileEntry("", "a.txt", Text("new"), EntryTime, 0x21);
  EXPECT_TRUE(Extract({readOnly, File("", "b.txt", "b")}));
  EXPECT_EQ(Content("a.txt"), "new");
  EXPECT_EQ(Stat(Out("a.txt")).st_mode & 0222, 0u) << "the entry's read-only attribute is restored";
  EXPECT_NE(Stat(Out("b.txt")).st_mode & 0200, 0u);
}

TEST_F(ExtractTest, AttributesAreLeftAloneUnlessRestored) {
  EXPECT_TRUE(Extract({MakeFileEntry("", "a.txt", Text("a"), EntryTime, 0x01)}));
  EXPECT_NE(Stat(Out("a.txt")).st_mode & 0200, 0u);
}

TEST_F(ExtractTest, CrcMismatchLeavesNoFileAndEndsTheWalkKeepingEarlierFiles) {
  TestEntry damaged = File("", "b.txt", "bad");
  damaged.ForcedDataCrc = 0x1234;
  EXPECT_FALSE(Extract({File("", "a.txt", "a"), damaged, File("", "c.txt", "c")}, "setup.exe"));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Quoted(Out("b.txt"), MsgCrcError)});
  EXPECT_EQ(Content("a.txt"), "a");
  EXPECT_FALSE(std::filesystem::exists(Out("b.txt")));
  EXPECT_FALSE(std::filesystem::exists(Out("c.txt")));
  EXPECT_TRUE(host::Commands().empty());
}

// An entry whose data was decoded in full but whose end lies past the end of the file: "Unexpeted EOF" is its
// one message. A file whose crc matches stays; one whose crc does not goes without a second message.
TEST_F(ExtractTest, AnEntryThatRunsPastTheFileShowsOneMessage) {
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "crc matches" : "crc differs");
    host::Reset();
    std::filesystem::remove_all(Destination);
    TestEntry past = File("", "b.txt", "beta");
    past.ForcedCompressedSize = 104;
    if (!sound) past.ForcedDataCrc = 0x1234;
    EXPECT_FALSE(Extract({File("", "a.txt", "a"), past}));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Quoted(Work->ModulePath, MsgUnexpectedEof)});
    EXPECT_EQ(std::filesystem::exists(Out("b.txt")), sound);
    EXPECT_EQ(Content("a.txt"), "a");
  }
}

// An entry may match into what the entry before it left in the window. Read strictly, a kept file's entry is
// decoded into nowhere rather than skipped, so the next entry comes out right; the installer skips it.
TEST_F(ExtractTest, ReadStrictlyAKeptFilesEntryStillFillsTheWindow) {
  PlainBitWriter out;
  const Block block = TenByteMatches(1);
  PutBlockHeader(out, block, Lh7);
  SymbolWriter(out, block).Match(10, 65536);  // the first ten bytes the window holds
  TestEntry matching = File("", "b.txt", "0123456789");
  matching.MethodId = "-lh7-";
  matching.PackedData = out.bytes();
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strictly" : "as the installer");
    host::Reset();
    host::SetStrictReading(strict);
    std::memset(Work->Window, 0, sizeof Work->Window);
    std::filesystem::remove_all(Destination);
    Existing("a.txt", EntryTime, "kept");
    SkipNotOlder = true;
    EXPECT_EQ(Extract({File("", "a.txt", "0123456789abcdef"), matching}), strict);
    EXPECT_EQ(Content("a.txt"), "kept");
    EXPECT_EQ(std::filesystem::exists(Out("b.txt")), strict);
    if (strict) {
      EXPECT_EQ(Content("b.txt"), "0123456789");
    }
  }
}

TEST_F(ExtractTest, CloseFailureDeletesTheFileAndEndsTheWalk) {
  host::FailOutputClose(true);
  EXPECT_FALSE(Extract({File("", "a.txt", "a"), File("", "b.txt", "b")}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Quoted(Out("a.txt"), MsgCloseError)});
  EXPECT_FALSE(std::filesystem::exists(Out("a.txt")));
  EXPECT_FALSE(std::filesystem::exists(Out("b.txt")));
}

TEST_F(ExtractTest, UncreatableFolderShowsAsAnOpenErrorForTheFileInside) {
  WriteFile("dest/blocked", Text("a file where a folder should be"));
  EXPECT_FALSE(Extract({File("blocked\xFF", "a.txt", "a")}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Quoted(Out("blocked/a.txt"), MsgOpenError)});
}

TEST_F(ExtractTest, WriteFailureEndsTheProcessAndDeletesThePartialFile) {
  EXPECT_EXIT(
      {
        host::LimitWrittenBytes(10);
        Extract({File("", "a.txt", std::string(100, 'x'))});
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(std::filesystem::exists(Out("a.txt")));
}

TEST_F(ExtractTest, NameModeFollowsTheVolume) {
  host::SetMaxComponentLength(254);
  std::strcpy(Work->DestinationDir, "");
  host::SetOutputRoot(Destination);
  EXPECT_TRUE(Extract({File("long folder name\xFF", "long file name.text", "x")}));
  EXPECT_EQ(Content("long_fol/long_fil.tex"), "x");
  host::SetMaxComponentLength(255);
  EXPECT_TRUE(Extract({File("long folder name\xFF", "long file name.text", "y")}));
  EXPECT_EQ(Content("long folder name/long file name.text"), "y");
}

TEST_F(ExtractTest, Win32sShiftsTheTimesByTheTimeZone) {
  RunningOnWin32s = true;
  host::SetEnvironmentValue("TZ", "CET-1");
  EXPECT_TRUE(Extract({File("", "a.txt", "a", 1000000000)}));
  EXPECT_EQ(Stat(Out("a.txt")).st_mtim.tv_sec, 1000003600);
  // The shifted header time decides SkipNotOlder: an existing file at the unshifted time is now older.
  Existing("b.txt", 1000000000);
  SkipNotOlder = true;
  OverwriteWithoutAsking = true;
  EXPECT_TRUE(Extract({File("", "b.txt", "new", 1000000000)}));
  EXPECT_EQ(Content("b.txt"), "new");
}

}  // namespace
