// mksfx: the installer's layout (stub, settings block, archive), entry order, names, times and attributes,
// the check word, appended archives, refusals that leave no output behind, and the command line end to end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <sstream>

#include "archive_fixtures.h"
#include "builder_fixtures.h"
#include "cli/cli.h"
#include "cli/progress_meter.h"
#include "format/format.h"
#include "identity/pe_image.h"
#include "missing_prerequisite.h"
#include "package/archive_reader.h"
#include "package/installer.h"

using builder_test::Quote;
using builder_test::ReadFile;
using builder_test::ReferenceCrc16;
using builder_test::RunShell;
using builder_test::WriteFile;

namespace {

constexpr size_t StubSize = 2048;
constexpr uint32_t ModifiedSeconds = 1500000000;
constexpr uint32_t AccessSeconds = 1600000000;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

void SetTimes(const std::string& path) {
  const timespec times[2] = {{AccessSeconds, 0}, {ModifiedSeconds, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file of the given length without writing its bytes.
void MakeSparseFile(const std::string& path, off_t length) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int file = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, length), 0);
  close(file);
}

bool HasExtension(const Bytes& archive, const ParsedEntry& entry, uint8_t type) {
  for (const RawExtendedHeader& extension : ExtendedHeadersOf(archive, entry))
    if (extension.Type == type) return true;
  return false;
}

using Outcome = builder_test::MksfxOutcome;

class MksfxTest : public ::testing::Test {
 protected:
  builder_test::TempFolder Folder;
  Bytes Stub;

  void SetUp() override {
    Stub.resize(StubSize);
    for (size_t i = 0; i < Stub.size(); ++i) Stub[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteFile(Path("stub.exe"), Stub);
    WriteFile(Path("src/readme.txt"), "read me\n");
    WriteFile(Path("src/docs/b.txt"), "bee");
    WriteFile(Path("src/docs/a.txt"), "ay");
    Bytes binary(3000);
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(255 - i % 251);
    WriteFile(Path("src/docs/sub/c.bin"), binary);
    ASSERT_EQ(chmod(Path("src/docs/a.txt").c_str(), 0444), 0);
    for (const char* name : {"src/readme.txt", "src/docs/b.txt", "src/docs/a.txt", "src/docs/sub/c.bin",
                             "src/docs/sub", "src/docs"})
      SetTimes(Path(name));
    std::filesystem::create_directory(Path("out"));
  }

  std::string Path(const std::string& relative) const { return Folder.Path(relative); }

  Outcome Mksfx(const std::vector<std::string>& arguments) {
    return builder_test::RunMksfxCaptured(arguments, Path("no-such-folder"));
  }

  // Builds out/setup.exe from the given options and paths with the fake stub.
  Outcome Build(const std::vector<std::string>& rest) {
    std::vector<std::string> arguments = {"build", "-o", Path("out/setup.exe"), "--stub", Path("stub.exe")};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return Mksfx(arguments);
  }

  Bytes ArchiveOf(const std::string& installer) {
    const Bytes image = ReadFile(installer);
    return Bytes(image.begin() + static_cast<long>(StubSize), image.end());
  }
};

std::string Names(const std::vector<ParsedEntry>& entries) {
  std::string names;
  for (const ParsedEntry& entry : entries) {
    std::string name = entry.DirName + entry.FileName;
    for (char& c : name)
      if (c == '\xFF') c = '|';
    names += name + " ";
  }
  return names;
}

}  // namespace

TEST_F(MksfxTest, InstallerIsStubWithEverySettingsFieldThenTheArchive) {
  const Outcome outcome = Build({"--title", "My title", "--install-title", "Install to", "--dir", "%WinDir%\\app",
                                 "--command", "readme.txt", "--auto-start", "--overwrite", "--no-skip-not-older",
                                 "--restore-attributes", "--check-word", Path("src/readme.txt")});
  ASSERT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_NE(outcome.Out.find("1 entry,"), std::string::npos) << outcome.Out;

  const Bytes image = ReadFile(Path("out/setup.exe"));
  ASSERT_GT(image.size(), StubSize);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + SettingsBlockOffset),
            Bytes(Stub.begin(), Stub.begin() + SettingsBlockOffset));
  EXPECT_EQ(Bytes(image.begin() + SettingsBlockEnd, image.begin() + StubSize),
            Bytes(Stub.begin() + SettingsBlockEnd, Stub.end()));

  const uint8_t* block = &image[SettingsBlockOffset];
  auto text = [&](size_t offset, size_t width) {
    EXPECT_EQ(block[offset + width - 1], 0) << "field at " << offset << " not terminated";
    return std::string(reinterpret_cast<const char*>(block + offset));
  };
  EXPECT_EQ(ReadU32(block), StubSize);
  EXPECT_EQ(text(4, 41), "My title");
  EXPECT_EQ(text(45, 41), "Install to");
  EXPECT_EQ(text(86, 256), "%WinDir%\\app");
  EXPECT_EQ(text(342, 256), "readme.txt");
  EXPECT_EQ(Bytes(block + 598, block + 601), Bytes(3, 0));
  EXPECT_EQ(block[601], 0x0F);
  EXPECT_NE(block[602], 0);

  const Bytes archive = ArchiveOf(Path("out/setup.exe"));
  EXPECT_EQ(ReadU16(archive.data()), ReferenceCrc16(Text("read me\n")));
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(archive, 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].FileName, "readme.txt");
  EXPECT_EQ(archive.back(), 0);
}

TEST_F(MksfxTest, FlagsDefaultToZeroAndEmptyTextFields) {
  ASSERT_EQ(Build({Path("src/readme.txt")}).Status, 0);
  const Bytes image = ReadFile(Path("out/setup.exe"));
  // Every byte behind the archive offset is zero.
  EXPECT_EQ(Bytes(image.begin() + SettingsBlockOffset + 4, image.begin() + SettingsBlockEnd), Bytes(SettingsBlockSize - 4, 0));
  // No check word: the first header starts right at the archive offset.
  EXPECT_EQ(ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe"))).size(), 1u);
}

TEST_F(MksfxTest, EntriesComeInOrderWithNamesTimesAndAttributes) {
  WriteFile(Path("setup.script"), "$WindowTitle=Scripted\r\n");
  // Stored, so that each entry's bytes can be compared where they stand.
  const Outcome outcome = Build({"--method", "lh0", "--question", "Install?", "--script", Path("setup.script"), "-C",
                                 Path("src"), "readme.txt", "docs/"});
  ASSERT_EQ(outcome.Status, 0) << outcome.Err;
  const Bytes archive = ArchiveOf(Path("out/setup.exe"));
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(archive);
  EXPECT_EQ(Names(entries), "$ ! readme.txt docs| docs|a.txt docs|b.txt docs|sub| docs|sub|c.bin ");
  ASSERT_EQ(entries.size(), 8u);

  struct Expected {
    size_t Index;
    const char* Method;
    uint8_t Attributes;
    Bytes Data;
  };
  const Expected expected[] = {
      {0, "-lh0-", 0x20, Text("$WindowTitle=Scripted\r\n")},
      {1, "-lh0-", 0x20, Text("Install?")},
      {2, "-lh0-", 0x20, Text("read me\n")},
      {3, "-lhd-", 0x10, {}},
      {4, "-lh0-", 0x21, Text("ay")},  // read-only
      {5, "-lh0-", 0x20, Text("bee")},
      {6, "-lhd-", 0x10, {}},
      {7, "-lh0-", 0x20, ReadFile(Path("src/docs/sub/c.bin"))},
  };
  for (const Expected& e : expected) {
    const ParsedEntry& entry = entries[e.Index];
    SCOPED_TRACE(entry.FileName);
    EXPECT_EQ(entry.MethodId(), e.Method);
    EXPECT_EQ(entry.Header.OsId, 'W');
    EXPECT_EQ(entry.Header.Attributes, e.Attributes);
    EXPECT_EQ(entry.Header.CompressedSize, e.Data.size());
    EXPECT_EQ(entry.Header.UncompressedSize, e.Data.size());
    EXPECT_EQ(entry.Header.DataCrc, ReferenceCrc16(e.Data));
    const size_t dataAt = entry.Offset + entry.HeaderSize;
    EXPECT_EQ(Bytes(archive.begin() + static_cast<long>(dataAt), archive.begin() + static_cast<long>(dataAt + e.Data.size())),
              e.Data);
    EXPECT_EQ(ExtendedHeadersOf(archive, entry).front().Type, 0x00);
    // The installer reads attributes and times, to the second, from the header itself: no 0x40 or 0x41 repeats them.
    EXPECT_FALSE(HasExtension(archive, entry, 0x40));
    EXPECT_FALSE(HasExtension(archive, entry, 0x41));
  }
  // Files and folders carry their modification time; it stands for the creation and the access time too, since
  // reading a file may change its access time.
  for (size_t i = 2; i < entries.size(); ++i) EXPECT_EQ(entries[i].Header.TimeStamp, ModifiedSeconds) << i;
}

TEST_F(MksfxTest, DotPacksAFoldersContentsAtTheTopAndMinusCChains) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-C", Path("src"), "."}, "docs| docs|a.txt docs|b.txt docs|sub| docs|sub|c.bin readme.txt "},
      {{"-C", Path("src/docs"), "-C", "sub", "c.bin"}, "c.bin "},
      {{"-C", Path("src"), "docs/sub/.", "readme.txt"}, "c.bin readme.txt "},
  };
  for (const auto& [arguments, names] : cases) {
    const Outcome outcome = Build(arguments);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(Names(ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe")))), names);
  }
}

TEST_F(MksfxTest, OutputInsideAPackedFolderIsNotPackedIntoItself) {
  const Outcome outcome = Mksfx({"build", "-o", Path("src/setup.exe"), "--stub", Path("stub.exe"), Path("src")});
  ASSERT_EQ(outcome.Status, 0) << outcome.Err;
  const Bytes image = ReadFile(Path("src/setup.exe"));
  const std::vector<ParsedEntry> entries =
      ReadArchiveHeaders(Bytes(image.begin() + static_cast<long>(StubSize), image.end()));
  EXPECT_EQ(Names(entries), "src| src|docs| src|docs|a.txt src|docs|b.txt src|docs|sub| src|docs|sub|c.bin "
                            "src|readme.txt ");
}

// The output is never an input: an earlier installer at the output's path inside a packed folder is left out,
// with a note, and an output that is the stub, the archive, the script or a path given is refused.
TEST_F(MksfxTest, TheOutputIsNeverAnInput) {
  const std::vector<std::string> first = {"build", "-o", Path("src/setup.exe"), "--stub", Path("stub.exe"), Path("src")};
  ASSERT_EQ(Mksfx(first).Status, 0);
  const std::string packed = Names(ReadArchiveHeaders(ArchiveOf(Path("src/setup.exe"))));
  const Outcome again = Mksfx(first);
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Out.find("left out " + Path("src/setup.exe") + ": it is the output"), std::string::npos) << again.Out;
  EXPECT_EQ(Names(ReadArchiveHeaders(ArchiveOf(Path("src/setup.exe")))), packed) << "the second build packs what the first did";

  WriteFile(Path("setup.script"), "$Flag=1");
  ASSERT_EQ(Mksfx({"build", "-o", Path("out/old.lzh"), "--stub", Path("stub.exe"), Path("src/readme.txt")}).Status, 0);
  ASSERT_EQ(link(Path("stub.exe").c_str(), Path("stub-link.exe").c_str()), 0);
  const std::vector<std::string> given = {"--stub", Path("stub.exe")};
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"-o", Path("stub.exe"), "--stub", Path("stub.exe"), Path("src")}, "stub.exe"},
      {{"-o", Path("stub-link.exe"), "--stub", Path("stub.exe"), Path("src")}, "stub.exe"},
      {{"-o", Path("src/readme.txt"), "--stub", Path("stub.exe"), Path("src/readme.txt")}, "src/readme.txt"},
      {{"-o", Path("setup.script"), "--stub", Path("stub.exe"), "--script", Path("setup.script"), Path("src")},
       "setup.script"},
      {{"-o", Path("out/old.lzh"), "--stub", Path("stub.exe"), "--archive", Path("out/old.lzh")}, "out/old.lzh"},
  };
  for (const auto& [options, input] : refused) {
    std::vector<std::string> arguments = {"build"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Bytes before = ReadFile(options[1]);
    const Outcome outcome = Mksfx(arguments);
    EXPECT_EQ(outcome.Status, 2) << input;
    EXPECT_NE(outcome.Err.find("is the input " + Path(input)), std::string::npos) << outcome.Err;
    EXPECT_EQ(ReadFile(options[1]), before) << input;
  }
}

// A build ended by SIGINT, SIGTERM or SIGHUP leaves no temporary file beside the output, and the signal still
// ends it; once the writer is gone the handlers there were are back.
TEST_F(MksfxTest, AnInterruptedBuildLeavesNoTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          InstallerWriter writer(ReadStub(Path("stub.exe")), Path("out/setup.exe"), {});
          writer.Append(Bytes(100, 'a'));
          raise(signal);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_TRUE(std::filesystem::is_empty(Path("out"))) << strsignal(signal);
  }
  { InstallerWriter writer(ReadStub(Path("stub.exe")), Path("out/setup.exe"), {}); }
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

// Names that Windows could not create as they stand are refused, naming the file; names close to them pass.
TEST_F(MksfxTest, NamesWindowsCannotCreateAreRefusedByName) {
  const std::pair<std::string, const char*> refused[] = {
      {"CON", "a device"},          {"con.txt", "a device"},     {"Lpt9.tar.gz", "a device"},
      {"AUX .txt", "a device"},     {"nul", "a device"},         {"COM1", "a device"},
      {"a<b", "the character <"},   {"a>b", "the character >"},  {"a:b", "the character :"},
      {"a\"b", "the character \""}, {"a|b", "the character |"},  {"a?b", "the character ?"},
      {"a*b", "the character *"},   {"a\x01" "b", "\\x01"},      {"a\x1F", "\\x1F"},
      {"trail.", "ends with a dot"}, {"trail ", "or a blank"},
  };
  int folder = 0;
  for (const auto& [name, message] : refused) {
    SCOPED_TRACE(name);
    const std::string source = Path("names" + std::to_string(++folder));
    WriteFile(source + "/sub/" + name, "x");
    const Outcome outcome = Mksfx({"build", "-o", Path("out/names.exe"), "--stub", Path("stub.exe"), source});
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_NE(outcome.Err.find(source + "/sub/" + name + ": the name "), std::string::npos) << outcome.Err;
    EXPECT_NE(outcome.Err.find(message), std::string::npos) << outcome.Err;
  }
  WriteFile(Path("device-folder/CON/x.txt"), "x");
  EXPECT_NE(Mksfx({"build", "-o", Path("out/names.exe"), "--stub", Path("stub.exe"), Path("device-folder")})
                .Err.find(Path("device-folder/CON") + ": the name is the name of a device"),
            std::string::npos);
  for (const char* name : {"CONSOLE", "com10", "con-x.txt", "nul_", ".profile", "a.b.c", "x y", "caf\xC3\xA9"})
    WriteFile(Path("close/") + name, "x");
  EXPECT_EQ(Mksfx({"build", "-o", Path("out/close.exe"), "--stub", Path("stub.exe"), Path("close")}).Status, 0);

  WriteFile(Path("case/README"), "1");
  WriteFile(Path("case/readme"), "2");
  const Outcome cased = Mksfx({"build", "-o", Path("out/case.exe"), "--stub", Path("stub.exe"), Path("case")});
  EXPECT_EQ(cased.Status, 1);
  EXPECT_NE(cased.Err.find(Path("case/readme") + ": a name that differs from " + Path("case/README") +
                           "'s only in the case of letters"),
            std::string::npos)
      << cased.Err;
  WriteFile(Path("one/Docs/a.txt"), "a");
  WriteFile(Path("two/docs/b.txt"), "b");
  EXPECT_EQ(Mksfx({"build", "-o", Path("out/case.exe"), "--stub", Path("stub.exe"), Path("one/Docs"), Path("two/docs")})
                .Status,
            1);
}

TEST_F(MksfxTest, CheckWordIsTheXorOfEveryDataCrc) {
  WriteFile(Path("setup.script"), "$Flag=1");
  ASSERT_EQ(Build({"--check-word", "--script", Path("setup.script"), "--question", "Sure?", Path("src")}).Status, 0);
  uint16_t expected = ReferenceCrc16(Text("$Flag=1")) ^ ReferenceCrc16(Text("Sure?"));
  for (const char* file : {"src/readme.txt", "src/docs/a.txt", "src/docs/b.txt", "src/docs/sub/c.bin"})
    expected ^= ReferenceCrc16(ReadFile(Path(file)));
  const Bytes image = ReadFile(Path("out/setup.exe"));
  EXPECT_EQ(image[SettingsBlockOffset + offsetof(SettingsBlock, SettingsFlags)] & FlagCheckWord, FlagCheckWord);
  EXPECT_EQ(ReadU16(&image[StubSize]), expected);
  EXPECT_EQ(ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe")), 2).size(), 9u);
}

void SetModified(const std::string& path, time_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Sets SOURCE_DATE_EPOCH for one scope, or unsets it.
class SourceDateEpoch {
 public:
  explicit SourceDateEpoch(const char* value) {
    if (value != nullptr) setenv("SOURCE_DATE_EPOCH", value, 1);
    else unsetenv("SOURCE_DATE_EPOCH");
  }
  ~SourceDateEpoch() { unsetenv("SOURCE_DATE_EPOCH"); }
  SourceDateEpoch(const SourceDateEpoch&) = delete;
  SourceDateEpoch& operator=(const SourceDateEpoch&) = delete;
};

TEST_F(MksfxTest, SameInputGivesTheSameBytesWhateverTheClockAndTheAccessTimes) {
  const SourceDateEpoch unset(nullptr);
  WriteFile(Path("setup.script"), "$WindowTitle=Again\r\n");
  SetModified(Path("setup.script"), 1550000000);
  SetModified(Path("src"), ModifiedSeconds);
  const std::vector<std::string> arguments = {"--question", "Install?", "--script", Path("setup.script"), Path("src")};
  ASSERT_EQ(Build(arguments).Status, 0);
  const Bytes first = ReadFile(Path("out/setup.exe"));
  // Reading files changes their access times; a second run must not notice.
  for (const char* name : {"setup.script", "src/readme.txt", "src/docs/sub/c.bin", "src/docs"}) {
    const timespec times[2] = {{1234567890, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
  }
  ASSERT_EQ(Build(arguments).Status, 0);
  EXPECT_EQ(ReadFile(Path("out/setup.exe")), first);
  // The question has no file: it takes the newest time of the other entries, here the script's.
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe")));
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[1].FileName, "!");
  EXPECT_EQ(entries[1].Header.TimeStamp, 1550000000u);
}

TEST_F(MksfxTest, SourceDateEpochGivesTheQuestionItsTimeAndLimitsTheFilesTimes) {
  WriteFile(Path("setup.script"), "$Flag=1");
  SetModified(Path("setup.script"), 1700000000);
  SetModified(Path("src/readme.txt"), 1700000000, 250000000);
  {
    const SourceDateEpoch epoch("1520000000");
    ASSERT_EQ(Build({"--question", "Sure?", "--script", Path("setup.script"), "-C", Path("src"), "."}).Status, 0);
  }
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe")));
  ASSERT_EQ(Names(entries), "$ ! docs| docs|a.txt docs|b.txt docs|sub| docs|sub|c.bin readme.txt ");
  const std::pair<size_t, uint32_t> expected[] = {
      {0, 1520000000},       // the script, newer than the epoch
      {1, 1520000000},       // the question
      {3, ModifiedSeconds},  // older files keep their time
      {7, 1520000000},       // newer ones get the epoch
  };
  for (const auto& [index, seconds] : expected) EXPECT_EQ(entries[index].Header.TimeStamp, seconds) << index;

  for (const char* bad : {"soon", "-1", "4294967296", "1520000000 ", "+5"}) {
    const SourceDateEpoch epoch(bad);
    const Outcome outcome = Build({Path("src")});
    EXPECT_EQ(outcome.Status, 2) << bad;
    EXPECT_NE(outcome.Err.find(std::string("SOURCE_DATE_EPOCH=") + bad + " is no count of seconds"), std::string::npos)
        << outcome.Err;
  }
  const SourceDateEpoch empty("");
  EXPECT_EQ(Build({Path("src")}).Status, 0);
}

TEST_F(MksfxTest, AppendsAnExistingArchiveAsItIs) {
  if (!builder_test::ToolAvailable("jlha")) MISSING_PREREQUISITE("jlha is not installed");
  ASSERT_EQ(RunShell("cd " + Quote(Path("src")) + " && jlha c2q " + Quote(Path("jlha.lzh")) + " readme.txt docs >/dev/null"), 0);
  const Bytes made = ReadFile(Path("jlha.lzh"));
  // The entries as jlha wrote them; its one-byte end marker becomes the installer's own.
  ASSERT_EQ(made.back(), 0);
  Bytes entries(made.begin(), made.end() - 1);
  entries.insert(entries.end(), EndMarkerSize, 0);

  ASSERT_EQ(Build({"--archive", Path("jlha.lzh")}).Status, 0);
  EXPECT_EQ(ArchiveOf(Path("out/setup.exe")), entries);

  ASSERT_EQ(Build({"--check-word", "--archive", Path("jlha.lzh")}).Status, 0);
  const Bytes archive = ArchiveOf(Path("out/setup.exe"));
  uint16_t expected = 0;
  for (const char* file : {"src/readme.txt", "src/docs/a.txt", "src/docs/b.txt", "src/docs/sub/c.bin"})
    expected ^= ReferenceCrc16(ReadFile(Path(file)));
  EXPECT_EQ(ReadU16(archive.data()), expected);
  EXPECT_EQ(Bytes(archive.begin() + 2, archive.end()), entries);

  Bytes broken = made;
  broken[10] ^= 0x40;
  WriteFile(Path("broken.lzh"), broken);
  const Outcome refused = Build({"--archive", Path("broken.lzh")});
  EXPECT_NE(refused.Status, 0);
  EXPECT_NE(refused.Err.find("broken.lzh"), std::string::npos) << refused.Err;
}

TEST_F(MksfxTest, OurInstallersArchiveExtractsByteIdenticalWithLhasaAnd7Zip) {
  ASSERT_EQ(Build({"--check-word", Path("src"), Path("src/readme.txt")}).Status, 0);
  const Bytes archive = ArchiveOf(Path("out/setup.exe"));
  WriteFile(Path("plain.lzh"), Bytes(archive.begin() + 2, archive.end()));
  const auto expected = builder_test::FilesBelow(Path("src"));
  int checked = 0;
  if (builder_test::ToolAvailable("lhasa")) {
    std::filesystem::create_directory(Path("lhasa"));
    ASSERT_EQ(RunShell("lhasa xqw=" + Quote(Path("lhasa")) + " " + Quote(Path("plain.lzh"))), 0);
    auto files = builder_test::FilesBelow(Path("lhasa/src"));
    EXPECT_EQ(files, expected);
    EXPECT_EQ(ReadFile(Path("lhasa/readme.txt")), Text("read me\n"));
    ++checked;
  }
  if (builder_test::ToolAvailable("7zz")) {
    ASSERT_EQ(RunShell("7zz x -y -o" + Quote(Path("7z")) + " " + Quote(Path("plain.lzh")) + " >/dev/null"), 0);
    EXPECT_EQ(builder_test::FilesBelow(Path("7z/src")), expected);
    ++checked;
  }
  if (checked == 0) MISSING_PREREQUISITE("neither lhasa nor 7zz is installed");
}

TEST_F(MksfxTest, ValuesThatJustFitAreAccepted) {
  const std::string name259(259 - 5, 'n');  // behind "long" and its separator
  WriteFile(Path("long/" + name259), "x");
  WriteFile(Path("script4095"), std::string(4095, 's'));
  const Outcome outcome =
      Build({"--title", std::string(40, 't'), "--install-title", std::string(40, 'i'), "--dir", std::string(255, 'd'),
             "--command", std::string(255, 'c'), "--question", std::string(1023, 'q'), "--script",
             Path("script4095"), Path("long")});
  ASSERT_EQ(outcome.Status, 0) << outcome.Err;
  const Bytes image = ReadFile(Path("out/setup.exe"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[516])), std::string(40, 't'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[854])), std::string(255, 'c'));
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe")));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3].DirName.size() + entries[3].FileName.size(), 259u);
}

TEST_F(MksfxTest, RefusesBadRequestsAndLeavesTheOutputAsItWas) {
  WriteFile(Path("short-stub.exe"), Bytes(1000, 1));
  WriteFile(Path("script4096"), std::string(4096, 's'));
  WriteFile(Path("reserved/!"), "not a question");
  WriteFile(Path("odd/back\\slash"), "x");
  WriteFile(Path("deep/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c')), "x");
  std::filesystem::create_directory(Path("loop"));
  std::filesystem::create_directory_symlink(Path("loop"), Path("loop/again"));
  MakeSparseFile(Path("huge/4GiB"), 0x100000000);
  MakeSparseFile(Path("big/3GiB"), 0xC0000000);
  MakeSparseFile(Path("big-stub.exe"), 0x80000000);
  WriteFile(Path("broken.lzh"), Bytes{30, 0, '-', 'l', 'h'});

  const std::string out = Path("out/setup.exe");
  const std::string stub = Path("stub.exe");
  const std::string readme = Path("src/readme.txt");
  struct Case {
    std::vector<std::string> Arguments;
    const char* Message;
  };
  const Case cases[] = {
      {{}, "no subcommand"},
      {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
      {{"build", "-o", out, "--stub", stub, "--bogus", readme}, "unknown option --bogus"},
      {{"build", "-o", out, "--stub", stub, "-x", readme}, "unknown option -x"},
      {{"build", "-o", out, "--stub", stub, readme, "--title"}, "option --title needs a value"},
      {{"build", "-o", out, "--stub", stub, "--auto-start=1", readme}, "option --auto-start takes no value"},
      {{"build", "-o", "", "--stub", stub, readme}, "option -o needs a non-empty path"},
      {{"build", "--stub", stub, readme}, "no output file"},
      {{"build", "-o", out, "--stub", stub}, "nothing to pack"},
      {{"build", "-o", out, "--stub", stub, "--title", std::string(41, 't'), readme}, "title is 41 bytes"},
      {{"build", "-o", out, "--stub", stub, "--install-title", std::string(41, 'i'), readme}, "install title is 41"},
      {{"build", "-o", out, "--stub", stub, "--dir", std::string(256, 'd'), readme}, "install directory is 256"},
      {{"build", "-o", out, "--stub", stub, "--command", std::string(256, 'c'), readme}, "command is 256"},
      {{"build", "-o", out, "--stub", stub, "--question", std::string(1024, 'q'), readme}, "question is 1024"},
      {{"build", "-o", out, "--stub", stub, "--script", Path("script4096"), readme}, "script is 4096"},
      {{"build", "-o", out, "--stub", stub, "--archive", Path("broken.lzh"), readme}, "exclude each other"},
      {{"build", "-o", out, "--stub", stub, "--archive", Path("broken.lzh"), "--question", "q"}, "cannot be added"},
      {{"build", "-o", out, "--stub", stub, "--archive", Path("broken.lzh")}, "broken.lzh"},
      {{"build", "-o", out, "--stub", stub, Path("missing")}, "No such file"},
      {{"build", "-o", out, "--stub", Path("missing.exe"), readme}, "cannot open the stub"},
      {{"build", "-o", out, "--stub", Path("short-stub.exe"), readme}, "the stub is 1000 bytes"},
      {{"build", "-o", out, "--stub", Path("big-stub.exe"), readme}, "signed 32-bit"},
      {{"build", "-o", out, "--stub", stub, Path("deep")}, "longer than 259 bytes"},
      {{"build", "-o", out, "--stub", stub, Path("reserved/!")}, "reserved"},
      {{"build", "-o", out, "--stub", stub, "-C", Path("reserved"), "."}, "reserved"},
      {{"build", "-o", out, "--stub", stub, Path("odd")}, "backslash"},
      {{"build", "-o", out, "--stub", stub, Path("src"), readme, Path("src")}, "same name"},
      {{"build", "-o", out, "--stub", stub, Path("loop")}, "leads back"},
      {{"build", "-o", out, "--stub", stub, Path("huge")}, "larger than 4 GiB"},
      {{"build", "-o", out, "--stub", stub, "--method", "lh0", Path("big")},
       "setup.exe: with big/3GiB the installer would pass 2 GiB"},
      {{"build", "-o", "/proc/no-such/setup.exe", "--stub", stub, readme},
       "/proc/no-such/setup.exe: cannot create a temporary file beside it"},
      {{"build", "-o", out, "--stub", stub, "--method", "lh4", readme}, "unknown method 'lh4'"},
      {{"build", "-o", out, "--stub", stub, "--level", "ultra", readme}, "unknown level 'ultra'"},
      {{"build", "-o", out, "--stub", stub, "--threads", "0", readme}, "--threads takes a number"},
      {{"build", "-o", out, "--stub", stub, "--threads", "2x", readme}, "--threads takes a number"},
      {{"build", "-o", out, "--stub", stub, "--threads", "99999999999", readme}, "--threads takes a number"},
  };
  for (const Case& c : cases) {
    for (const bool previous : {true, false}) {
      SCOPED_TRACE(std::string(c.Message) + (previous ? ", over an earlier installer" : ", no earlier installer"));
      std::filesystem::remove(out);
      if (previous) WriteFile(out, "previous installer");
      const Outcome outcome = Mksfx(c.Arguments);
      EXPECT_NE(outcome.Status, 0);
      EXPECT_NE(outcome.Err.find(c.Message), std::string::npos) << outcome.Err;
      if (previous) {
        EXPECT_EQ(ReadFile(out), Text("previous installer"));
      }
      size_t filesInOut = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("out"))) ++filesInOut;
      EXPECT_EQ(filesInOut, previous ? 1u : 0u) << "a temporary file was left behind";
    }
  }
}

// A write that fails half-way (here at a file size limit) names the output and leaves nothing behind.
TEST_F(MksfxTest, FailedWriteNamesTheOutputAndLeavesNothingBehind) {
  const std::string mksfx = std::string(SFX_BUILD_DIR) + "/mksfx";
  if (!std::filesystem::exists(mksfx)) MISSING_PREREQUISITE("mksfx is not built");
  // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG; three blocks (of 512 or 1024 bytes, as the
  // shell counts them) end the file within the stub's copy or the first entry, well before the end.
  const int status = RunShell("trap '' XFSZ; ulimit -f 3; " + Quote(mksfx) + " build -o " +
                              Quote(Path("out/setup.exe")) + " --stub " + Quote(Path("stub.exe")) + " " +
                              Quote(Path("src")) + " 2>" + Quote(Path("err")) + " >/dev/null");
  EXPECT_EQ(status, 1);
  const Bytes err = ReadFile(Path("err"));
  const std::string message(err.begin(), err.end());
  EXPECT_NE(message.find(Path("out/setup.exe") + ": cannot write " + Path("out/.mksfx-")), std::string::npos)
      << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

TEST(MksfxArguments, OptionsMixWithPathsAndMinusCAppliesToLaterPaths) {
  const BuildRequest request = ParseBuildArguments(
      {"a", "-C", "x", "b", "--title=T=1", "-C", "y", "-o", "o.exe", "--", "--c", "-C"}, "default.exe");
  EXPECT_EQ(request.OutputPath, "o.exe");
  EXPECT_EQ(request.StubPath, "default.exe");
  EXPECT_EQ(request.Settings.Title, "T=1");
  ASSERT_EQ(request.Paths.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {{"", "a"}, {"x", "b"}, {"x/y", "--c"}, {"x/y", "-C"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(request.Paths[i].BaseDir, expected[i].first);
    EXPECT_EQ(request.Paths[i].Path, expected[i].second);
  }
  EXPECT_EQ(ParseBuildArguments({"-C", "x", "-C", "/abs", "p"}, "").Paths[0].BaseDir, "/abs");
}

TEST(MksfxArguments, MethodLevelAndThreadsDefaultToLh7NormalOnEveryCore) {
  const BuildRequest defaults = ParseBuildArguments({"p"}, "");
  EXPECT_EQ(defaults.Encoder.MethodDigit, '7');
  EXPECT_EQ(defaults.Encoder.Level, LzhLevel::Normal);
  EXPECT_EQ(defaults.Threads, 0u);
  const std::pair<std::vector<std::string>, EncoderSettings> cases[] = {
      {{"--method", "lh5", "--level", "best"}, {'5', LzhLevel::Best}},
      {{"--method=-lh6-", "--level=fast"}, {'6', LzhLevel::Fast}},
      {{"--method", "lh0"}, {'0', LzhLevel::Normal}},
  };
  for (const auto& [arguments, expected] : cases) {
    const BuildRequest request = ParseBuildArguments(arguments, "");
    EXPECT_EQ(request.Encoder.MethodDigit, expected.MethodDigit);
    EXPECT_EQ(request.Encoder.Level, expected.Level);
  }
  EXPECT_EQ(ParseBuildArguments({"--threads", "3"}, "").Threads, 3u);
}

TEST_F(MksfxTest, CompressesWithTheChosenMethodAndStoresWhatDoesNotShrink) {
  for (const char* method : {"lh5", "lh6", "lh7"}) {
    const Outcome outcome = Build({"--method", method, "--level", "fast", Path("src")});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");  // not a terminal: no progress shown
    for (const ParsedEntry& entry : ReadArchiveHeaders(ArchiveOf(Path("out/setup.exe")))) {
      if (entry.FileName == "c.bin") {
        EXPECT_EQ(entry.MethodId(), std::string("-") + method + "-");
        EXPECT_LT(entry.Header.CompressedSize, entry.Header.UncompressedSize);
      } else if (!entry.FileName.empty()) {
        EXPECT_EQ(entry.MethodId(), "-lh0-") << entry.FileName;  // a few bytes do not shrink
      }
    }
  }
}

TEST(MksfxProgress, ShowsFilesBytesRatioAndTimeLeftThenClearsItsLine) {
  std::ostringstream out;
  {
    ProgressMeter meter(&out, 3, 4000000, std::chrono::milliseconds(0));
    meter.Show({.EntriesDone = 1, .BytesDone = 2000000, .InputOfDone = 2000000, .StoredOfDone = 500000});
    const std::string line = out.str();
    EXPECT_EQ(line.front(), '\r');
    for (const char* part : {"1/3 files", "2.0/4.0 MB", "ratio 25.0%", " left"})
      EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  }
  // The line is overwritten with blanks when the meter ends, and the cursor goes back to its start.
  const std::string all = out.str();
  EXPECT_EQ(all.back(), '\r');
  EXPECT_EQ(all.find_first_not_of(' ', all.rfind('\r', all.size() - 2) + 1), all.size() - 1);

  std::ostringstream quiet;
  {
    ProgressMeter meter(&quiet, 3, 4000000);  // a run this short stays quiet
    meter.Show({.EntriesDone = 1, .BytesDone = 2000000, .InputOfDone = 2000000, .StoredOfDone = 500000});
  }
  EXPECT_EQ(quiet.str(), "");
}

TEST(MksfxArguments, StubIsFoundBesideTheProgramElseWhereInstalledElseInTheWin32BuildFolder) {
  builder_test::TempFolder folder;
  const std::string bin = folder.Path("bin");
  std::filesystem::create_directory(bin);
  EXPECT_EQ(DefaultStubPath(bin), bin + "/../win32/sfx.exe");
  WriteFile(folder.Path("share/tarnwick-sfx/sfx.exe"), "installed stub");
  EXPECT_EQ(DefaultStubPath(bin), bin + "/../share/tarnwick-sfx/sfx.exe");
  WriteFile(folder.Path("bin/sfx.exe"), "stub");
  EXPECT_EQ(DefaultStubPath(bin), bin + "/sfx.exe");
}

TEST_F(MksfxTest, VersionAndHelpWithExamples) {
  const Outcome version = Mksfx({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, std::string("mksfx (Tarnwick SFX) ") + SFX_VERSION + "\n");
  const Outcome help = Mksfx({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("mksfx --version"), std::string::npos);
  EXPECT_NE(help.Out.find("\nexamples:\n  mksfx build -o setup.exe "), std::string::npos);
}

// `cmake --install` into a fresh prefix gives a mksfx that finds its stub from any folder, and its manual page.
TEST_F(MksfxTest, InstalledMksfxFindsTheInstalledStub) {
  if (!std::filesystem::exists(std::string(SFX_BUILD_DIR) + "/mksfx")) MISSING_PREREQUISITE("mksfx is not built");
  if (!std::filesystem::exists(SFX_STUB_PATH)) MISSING_PREREQUISITE("the stub " << SFX_STUB_PATH << " is not built");
  const std::string prefix = Path("prefix");
  ASSERT_EQ(RunShell(Quote(SFX_CMAKE) + " --install " + Quote(SFX_BUILD_DIR) + " --prefix " + Quote(prefix) +
                     " >/dev/null"),
            0);
  EXPECT_EQ(ReadFile(prefix + "/share/tarnwick-sfx/sfx.exe"), ReadFile(SFX_STUB_PATH));
  EXPECT_EQ(ReadFile(prefix + "/share/man/man1/mksfx.1"), ReadFile(std::string(SFX_SOURCE_DIR) + "/docs/user/mksfx.1"));
  ASSERT_EQ(RunShell("cd " + Quote(Path("src")) + " && " + Quote(prefix + "/bin/mksfx") +
                     " build -o ../out/installed.exe readme.txt >/dev/null"),
            0);
  const Bytes installer = ReadFile(Path("out/installed.exe"));
  Bytes stub = ReadFile(SFX_STUB_PATH);
  ASSERT_GT(installer.size(), stub.size());
  // Beside the settings block, only the checksum differs: the installer's covers the whole file.
  const uint32_t checkSum = ParsePeImage(stub).CheckSumOffset();
  std::copy_n(installer.begin() + checkSum, 4, stub.begin() + checkSum);
  EXPECT_EQ(Bytes(installer.begin(), installer.begin() + SettingsBlockOffset),
            Bytes(stub.begin(), stub.begin() + SettingsBlockOffset));
  EXPECT_EQ(Bytes(installer.begin() + SettingsBlockEnd, installer.begin() + static_cast<long>(stub.size())),
            Bytes(stub.begin() + SettingsBlockEnd, stub.end()));
}

// A few runs of the real program: status, summary line and messages.
TEST_F(MksfxTest, ProgramRunsEndToEnd) {
  const std::string mksfx = Quote(std::string(SFX_BUILD_DIR) + "/mksfx");
  if (!std::filesystem::exists(std::string(SFX_BUILD_DIR) + "/mksfx")) MISSING_PREREQUISITE("mksfx is not built");
  EXPECT_EQ(RunShell(mksfx + " help | grep -q 'usage: mksfx build'"), 0);
  EXPECT_EQ(RunShell(mksfx + " --help >/dev/null"), 0);
  EXPECT_EQ(RunShell(mksfx + " frobnicate 2>" + Quote(Path("err")) + " >/dev/null"), 2);
  const Bytes err = ReadFile(Path("err"));
  EXPECT_NE(std::string(err.begin(), err.end()).find("unknown subcommand"), std::string::npos);
  EXPECT_EQ(RunShell(mksfx + " build -o " + Quote(Path("out/cli.exe")) + " --stub " + Quote(Path("stub.exe")) + " -C " +
                Quote(Path("src")) + " readme.txt docs >" + Quote(Path("summary"))),
            0);
  const Bytes summary = ReadFile(Path("summary"));
  const std::string line(summary.begin(), summary.end());
  EXPECT_NE(line.find("6 entries"), std::string::npos) << line;
  EXPECT_NE(line.find(std::to_string(std::filesystem::file_size(Path("out/cli.exe"))) + " bytes"), std::string::npos)
      << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}
