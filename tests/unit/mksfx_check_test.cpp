// mksfx extract, list and test: a varied tree back byte for byte with its times, names that try to leave the
// folder, the installer's questions, existing files, damaged installers and usage errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>

#include "archive_fixtures.h"
#include "builder_fixtures.h"
#include "cli/cli.h"
#include "package/archive_reader.h"

using builder_test::ReadFile;
using builder_test::WriteFile;

namespace {

using Outcome = builder_test::MksfxOutcome;
using builder_test::Contains;

class MksfxCheckTest : public ::testing::Test {
 protected:
  builder_test::TempFolder Folder;

  void SetUp() override { WriteFile(Path("stub.exe"), builder_test::FakeStub(2048, 0x90)); }
  std::string Path(const std::string& relative) const { return Folder.Path(relative); }

  Outcome Mksfx(const std::vector<std::string>& arguments) {
    return builder_test::RunMksfxCaptured(arguments, Path("no-such-folder"));
  }
  // Builds Path(name) from the options and paths with the fake stub.
  void Build(const std::string& name, const std::vector<std::string>& rest) {
    std::vector<std::string> arguments = {"build", "-o", Path(name), "--stub", Path("stub.exe")};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    const Outcome built = Mksfx(arguments);
    ASSERT_EQ(built.Status, 0) << built.Err;
  }
  // An installer around an archive made entry by entry, for names mksfx build would never write.
  std::string Crafted(const std::vector<TestEntry>& entries, const InstallerSettings& settings = {}) {
    const std::string path = Path("crafted.exe");
    WriteInstaller(Path("stub.exe"), path, settings, EncodeArchive(entries));
    return path;
  }
  static time_t ModifiedTime(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mtim.tv_sec;
  }
};

void SetModifiedTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(MksfxCheckTest, VariedTreeComesBackByteForByteWithItsTimes) {
  Bytes large(3 * 1024 * 1024 + 17);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  WriteFile(Path("tree/a folder/deeper one/large file.bin"), large);
  WriteFile(Path("tree/a folder/note with blanks.txt"), "note\r\n");
  WriteFile(Path("tree/empty.txt"), Bytes{});
  std::filesystem::create_directories(Path("tree/empty folder"));
  SetModifiedTime(Path("tree/a folder/note with blanks.txt"), 946684799);
  SetModifiedTime(Path("tree/empty.txt"), 4000000000);
  Build("setup.exe", {"--command", "\"my setup.exe\" /quiet", "-C", Path("tree"), "."});

  const Outcome extracted = Mksfx({"extract", "-C", Path("out"), Path("setup.exe")});
  ASSERT_EQ(extracted.Status, 0) << extracted.Err;
  EXPECT_EQ(extracted.Err, "");
  EXPECT_EQ(builder_test::FilesBelow(Path("out")), builder_test::FilesBelow(Path("tree")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("out/empty folder")));
  for (const char* name : {"a folder/note with blanks.txt", "empty.txt", "a folder/deeper one/large file.bin"})
    EXPECT_EQ(ModifiedTime(Path(std::string("out/") + name)), ModifiedTime(Path(std::string("tree/") + name))) << name;
  EXPECT_TRUE(Contains(extracted.Out, Path("out") + "/a folder/deeper one/large file.bin\n"));
  EXPECT_TRUE(Contains(extracted.Out, "would start \"my setup.exe\" with \"/quiet\"")) << extracted.Out;
  EXPECT_TRUE(Contains(extracted.Out, "3 files written")) << extracted.Out;

  const Outcome tested = Mksfx({"test", Path("setup.exe")});
  EXPECT_EQ(tested.Status, 0) << tested.Err;
  EXPECT_TRUE(Contains(tested.Out, "6 entries decoded, every crc matches")) << tested.Out;
}

TEST_F(MksfxCheckTest, NamesNeverLeaveTheFolder) {
  const std::string path = Crafted({MakeFileEntry("..\xFF..\xFF", "up.txt", {'u'}), MakeFileEntry("", "/root.txt", {'r'}),
                                    MakeFileEntry("C:\xFF", "drive.txt", {'d'}),
                                    MakeFileEntry("%WinDir%\xFF", "win.ini", {'w'}),
                                    MakeFileEntry("%WORK%\xFF", "work.tmp", {'t'}),
                                    MakeFileEntry("%ProgramFiles%\xFF" "App\xFF", "app.exe", {'p'}),
                                    MakeFileEntry("%LocalAppData%\xFF" "Programs\xFF", "own.exe", {'l'})});
  std::filesystem::create_directories(Path("jail/out"));
  const Outcome extracted = Mksfx({"extract", "-C", Path("jail/out"), path});
  ASSERT_EQ(extracted.Status, 0) << extracted.Err;
  const std::vector<std::pair<std::string, Bytes>> files = builder_test::FilesBelow(Path("jail"));
  const std::vector<std::pair<std::string, Bytes>> expected = {
      {"out/C/Program Files/App/app.exe", {'p'}},
      {"out/C/TEMP/work.tmp", {'t'}},
      {"out/C/Users/User/AppData/Local/Programs/own.exe", {'l'}},
      {"out/C/WINDOWS/win.ini", {'w'}},
      {"out/C/drive.txt", {'d'}},
      {"out/root.txt", {'r'}},
      {"out/up.txt", {'u'}}};
  EXPECT_EQ(files, expected);
  for (const char* folder : {"/C/WINDOWS (%WinDir%)", "/C/Program Files (%ProgramFiles%)",
                             "/C/Users/User/AppData/Local (%LocalAppData%)"})
    EXPECT_TRUE(Contains(extracted.Out, Path("jail/out") + folder)) << extracted.Out;
}

TEST_F(MksfxCheckTest, QuestionIsAnsweredNoUnlessYesIsGiven) {
  WriteFile(Path("src/a.txt"), "a");
  Build("asks.exe", {"--question", "Install it?", "-C", Path("src"), "."});
  const Outcome refused = Mksfx({"extract", "-C", Path("out"), Path("asks.exe")});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_TRUE(Contains(refused.Err, "Install it?")) << refused.Err;
  EXPECT_TRUE(Contains(refused.Err, "--yes")) << refused.Err;
  EXPECT_FALSE(std::filesystem::exists(Path("out/a.txt")));
  const Outcome agreed = Mksfx({"extract", "--yes", "-C", Path("out"), Path("asks.exe")});
  EXPECT_EQ(agreed.Status, 0) << agreed.Err;
  EXPECT_EQ(ReadFile(Path("out/a.txt")), Bytes{'a'});
}

// Whether the installer asks, or would overwrite without asking by its flag or its script, on the host the
// user's options decide.
TEST_F(MksfxCheckTest, ExistingFilesAreKeptUnlessOverwriteIsGiven) {
  WriteFile(Path("src/a.txt"), "new");
  WriteFile(Path("overwrite.script"), "$Flag=10");  // overwrite without asking, skip not older off
  Build("asks.exe", {"--no-skip-not-older", "-C", Path("src"), "."});
  Build("flag.exe", {"--no-skip-not-older", "--overwrite", "-C", Path("src"), "."});
  Build("script.exe", {"--script", Path("overwrite.script"), "-C", Path("src"), "."});
  struct Case {
    std::vector<std::string> options;
    std::string content;
    bool hint;
  };
  const Case cases[] = {{{}, "old", true}, {{"--skip"}, "old", false}, {{"--overwrite"}, "new", false}};
  for (const char* installer : {"asks.exe", "flag.exe", "script.exe"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(installer);
      WriteFile(Path("out/a.txt"), "old");
      std::vector<std::string> arguments = {"extract", "-C", Path("out")};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      arguments.push_back(Path(installer));
      const Outcome outcome = Mksfx(arguments);
      EXPECT_EQ(outcome.Status, 0) << outcome.Err;
      const Bytes content = ReadFile(Path("out/a.txt"));
      EXPECT_EQ(std::string(content.begin(), content.end()), c.content);
      EXPECT_EQ(Contains(outcome.Err, "\"" + Path("out") + "/a.txt\" Overwrite?"), c.content == "old") << outcome.Err;
      EXPECT_EQ(Contains(outcome.Err, "--overwrite"), c.hint) << outcome.Err;
    }
  }
}

TEST_F(MksfxCheckTest, DamageIsFoundAndNamedWithoutWritingAnything) {
  WriteFile(Path("src/a.txt"), "alpha");
  WriteFile(Path("src/b.txt"), std::string(100000, 'b'));
  Build("setup.exe", {"--method", "lh0", "-C", Path("src"), "."});  // stored: the flip below lands in b.txt's data
  Bytes image = ReadFile(Path("setup.exe"));

  Bytes flipped = image;
  flipped[image.size() - 1000] ^= 0x20;  // inside b.txt's stored data
  WriteFile(Path("flipped.exe"), flipped);
  const Outcome tested = Mksfx({"test", Path("flipped.exe")});
  EXPECT_EQ(tested.Status, 1);
  EXPECT_TRUE(Contains(tested.Err, "b.txt\" CRC ERROR")) << tested.Err;
  const Outcome extracted = Mksfx({"extract", "-C", Path("out"), Path("flipped.exe")});
  EXPECT_EQ(extracted.Status, 1);
  EXPECT_EQ(ReadFile(Path("out/a.txt")), Bytes({'a', 'l', 'p', 'h', 'a'}));
  EXPECT_FALSE(std::filesystem::exists(Path("out/b.txt")));

  WriteFile(Path("cut.exe"), Bytes(image.begin(), image.end() - 5000));
  const Outcome cut = Mksfx({"test", Path("cut.exe")});
  EXPECT_EQ(cut.Status, 1);
  EXPECT_TRUE(Contains(cut.Err, "\"" + Path("cut.exe") + "\" Unexpeted EOF")) << cut.Err;

  // A code that cannot be built ends the run as it ends the installer, with status 1.
  TestEntry badTable = MakeFileEntry("", "c.txt", {'c'});
  badTable.MethodId = "-lh5-";
  // A block of one symbol whose code-length code gives three symbols a length of 1: more codes than there are,
  // found within the data (read strictly, a fault beyond it would be a cut stream).
  badTable.PackedData = Bytes{0x00, 0x01, 0x19, 0x24};
  const std::string crafted = Crafted({MakeFileEntry("", "a.txt", {'a'}), badTable});
  const Outcome aborted = Mksfx({"extract", "-C", Path("aborted"), crafted});
  EXPECT_EQ(aborted.Status, 1);
  EXPECT_TRUE(Contains(aborted.Err, "\"" + crafted + "\" Bad table")) << aborted.Err;
  EXPECT_EQ(builder_test::FilesBelow(Path("aborted")).size(), 1u) << "the partial file is deleted";
  EXPECT_EQ(builder_test::FilesBelow(Path("src")).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

// Links in the folder are never followed, and a FIFO at an entry's name is never opened: each such entry is
// refused by name with status 1, and nothing outside the folder is created, written or deleted.
TEST_F(MksfxCheckTest, LinksAndSpecialFilesInTheFolderAreRefusedByName) {
  WriteFile(Path("outside/x.txt"), "outside");
  TestEntry damaged = MakeFileEntry("link\xFF", "x.txt", {'n', 'e', 'w'});
  damaged.ForcedDataCrc = 0x1234;
  struct Case {
    const char* what;
    std::function<void(const std::string& out)> prepare;
    std::vector<TestEntry> entries;
    std::vector<std::string> options;
    const char* refused;  // the entry's path below out, then what was met
    const char* met;
  };
  const auto folderLink = [this](const std::string& out) {
    std::filesystem::create_directory_symlink(Path("outside"), out + "/link");
  };
  const Case cases[] = {
      {"a file through a folder link", folderLink, {MakeFileEntry("link\xFF", "new.txt", {'n'})}, {}, "link/new.txt",
       "link is a symbolic link"},
      {"a dangling link at the name",
       [this](const std::string& out) { std::filesystem::create_symlink(Path("outside/made.txt"), out + "/made.txt"); },
       {MakeFileEntry("", "made.txt", {'m'})}, {"--overwrite"}, "made.txt", "made.txt is a symbolic link"},
      {"a damaged file through a folder link", folderLink, {damaged}, {"--overwrite"}, "link/x.txt",
       "link is a symbolic link"},
      {"a folder through a folder link", folderLink, {MakeDirectoryEntry("link\xFF")}, {}, "link",
       "link is a symbolic link"},
      {"a FIFO at the name", [](const std::string& out) { ASSERT_EQ(mkfifo((out + "/pipe").c_str(), 0644), 0); },
       {MakeFileEntry("", "pipe", {'p'})}, {"--overwrite"}, "pipe", "pipe is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Path("out");
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    c.prepare(out);
    const std::string installer = Crafted(c.entries);
    std::vector<std::string> arguments = {"extract", "-C", out};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(installer);
    const Outcome outcome = Mksfx(arguments);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_TRUE(Contains(outcome.Err, "\"" + out + "/" + c.refused + "\" refused: " + out + "/" + c.met)) << outcome.Err;
    EXPECT_EQ(builder_test::FilesBelow(Path("outside")), (std::vector<std::pair<std::string, Bytes>>{
                                                              {"x.txt", {'o', 'u', 't', 's', 'i', 'd', 'e'}}}));
  }
}

// A file in the folder that has a hard-linked twin outside is replaced, not written through.
TEST_F(MksfxCheckTest, AHardLinkIsBrokenNotWrittenThrough) {
  WriteFile(Path("outside/twin.txt"), "old");
  std::filesystem::create_directories(Path("out"));
  ASSERT_EQ(link(Path("outside/twin.txt").c_str(), Path("out/a.txt").c_str()), 0);
  InstallerSettings replacing;
  replacing.SettingsFlags = FlagNoSkipNotOlder;
  const std::string installer = Crafted({MakeFileEntry("", "a.txt", {'n'})}, replacing);
  const Outcome outcome = Mksfx({"extract", "--overwrite", "-C", Path("out"), installer});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(ReadFile(Path("out/a.txt")), Bytes{'n'});
  EXPECT_EQ(ReadFile(Path("outside/twin.txt")), (Bytes{'o', 'l', 'd'}));
}

// list, test and extract refuse what is no installer, however little it holds; a copy of the stub with its
// settings block and an archive is one, whoever built it.
TEST_F(MksfxCheckTest, AFileThatIsNoInstallerIsRefused) {
  const Bytes installer = ReadFile(Crafted({MakeFileEntry("", "a.txt", {'a'})}));
  Bytes noArchive = installer;
  WriteU32(&noArchive[SettingsBlockOffset], 0);
  // "MZ", but no "PE\0\0" where its header says, or a header offset beyond the file.
  Bytes noSignature = installer;
  noSignature[ReadU32(&noSignature[0x3C]) + 1] = 'X';
  Bytes farSignature = installer;
  WriteU32(&farSignature[0x3C], static_cast<uint32_t>(installer.size() - 3));
  const std::pair<const char*, Bytes> files[] = {
      {"empty", {}},
      {"zeros", Bytes(4096, 0)},
      {"no program", Bytes(4096, 0x90)},
      {"no PE signature", noSignature},
      {"PE signature beyond the file", farSignature},
      {"no archive offset", noArchive},
  };
  for (const auto& [name, bytes] : files) {
    WriteFile(Path(name), bytes);
    for (const char* command : {"list", "test", "extract"}) {
      const Outcome outcome = Mksfx({command, Path(name)});
      EXPECT_EQ(outcome.Status, 1) << command << " " << name;
      EXPECT_TRUE(Contains(outcome.Err, Path(name) + " is not an installer")) << outcome.Err;
      EXPECT_EQ(outcome.Out, "") << command << " " << name;
    }
  }
  EXPECT_EQ(Mksfx({"test", Crafted({MakeFileEntry("", "a.txt", {'a'})})}).Status, 0);
}

// An installer cut where an entry ends, or without its end marker, was cut short: test says so with status 1.
// So does an entry whose stream needs more than its data, however large it says it is.
TEST_F(MksfxCheckTest, CutArchivesAndStreamsPastTheirDataAreDamage) {
  const std::string sound = Crafted({MakeFileEntry("", "a.txt", {'a'}), MakeFileEntry("", "b.txt", {'b'})});
  const Bytes image = ReadFile(sound);
  const std::vector<ParsedEntry> entries = ReadArchiveHeaders(Bytes(image.begin() + 2048, image.end()));
  ASSERT_EQ(entries.size(), 2u);
  const size_t boundaries[] = {2048 + entries[1].Offset, image.size() - 1};
  for (const size_t cut : boundaries) {
    WriteFile(Path("cut.exe"), Bytes(image.begin(), image.begin() + static_cast<long>(cut)));
    const Outcome tested = Mksfx({"test", Path("cut.exe")});
    EXPECT_EQ(tested.Status, 1) << cut;
    EXPECT_TRUE(Contains(tested.Err, "\"" + Path("cut.exe") + "\" Unexpeted EOF")) << tested.Err;
    EXPECT_EQ(Mksfx({"list", Path("cut.exe")}).Status, 1) << cut;
  }
  TestEntry endless = MakeFileEntry("", "zeros.bin", {});
  endless.MethodId = "-lh5-";
  endless.PackedData = Bytes{};
  endless.ForcedUncompressedSize = 0xFFFFFFFF;
  const Outcome tested = Mksfx({"test", Crafted({endless})});
  EXPECT_EQ(tested.Status, 1);
  EXPECT_TRUE(Contains(tested.Err, "crafted.exe\" Unexpeted EOF")) << tested.Err;
}

// The host is not bound by the installer's 260-byte module path.
TEST_F(MksfxCheckTest, AnInstallerWithAPathOf300BytesListsTestsAndExtracts) {
  WriteFile(Path("src/a.txt"), "a");
  std::string folder = Path("long");
  while (folder.size() < 300 - 10) folder += "/folder-name";
  const std::string installer = folder.substr(0, 290) + "/setup.exe";
  std::filesystem::create_directories(std::filesystem::path(installer).parent_path());
  Build("setup.exe", {"-C", Path("src"), "."});
  std::filesystem::rename(Path("setup.exe"), installer);
  ASSERT_EQ(installer.size(), 300u);
  for (const char* command : {"list", "test"}) EXPECT_EQ(Mksfx({command, installer}).Status, 0) << command;
  EXPECT_EQ(Mksfx({"extract", "-C", Path("out"), installer}).Status, 0);
  EXPECT_EQ(ReadFile(Path("out/a.txt")), Bytes{'a'});
  // A fault names the installer by its whole path.
  Bytes image = ReadFile(installer);
  image.pop_back();
  image.pop_back();
  WriteFile(installer, image);
  EXPECT_TRUE(Contains(Mksfx({"test", installer}).Err, "\"" + installer + "\" Unexpeted EOF"));
}

// Names, titles, the command, the question and messages reach the terminal with their control bytes escaped.
TEST_F(MksfxCheckTest, NothingRawReachesTheTerminal) {
  InstallerSettings settings;
  settings.Title = "Title\x1B[2J";
  settings.Command = "run\rme";
  const std::string installer =
      Crafted({MakeFileEntry("", "!", {'S', 'u', 'r', 'e', '\x1B', ']'}),
               MakeFileEntry("", "a\n-lh0- forged line", {'a'}), MakeFileEntry("", "b\x7F.txt", {'b'})},
              settings);
  const Outcome listed = Mksfx({"list", installer});
  const Outcome extracted = Mksfx({"extract", "--yes", "-C", Path("out"), installer});
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  ASSERT_EQ(extracted.Status, 0) << extracted.Err;
  for (const std::string& text : {listed.Out, listed.Err, extracted.Out, extracted.Err})
    for (const char c : text) EXPECT_TRUE(c == '\n' || (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F)) << text;
  for (const char* part :
       {"\"Title\\x1B[2J\"", "\"run\\x0Dme\"", "a\\x0A-lh0- forged line\n", "b\\x7F.txt\n", "\"Sure\\x1B]\"\n"})
    EXPECT_TRUE(Contains(listed.Out, part)) << part << "\n" << listed.Out;
  for (const char* part : {"a\\x0A-lh0- forged line\n", "would start \"run\\x0Dme\""})
    EXPECT_TRUE(Contains(extracted.Out, part)) << part << "\n" << extracted.Out;
  EXPECT_TRUE(Contains(extracted.Err, "asks: Sure\\x1B]")) << extracted.Err;
  EXPECT_EQ(ReadFile(Path("out/a\n-lh0- forged line")), Bytes{'a'});
}

TEST_F(MksfxCheckTest, ListShowsTheSettingsAndEveryEntry) {
  WriteFile(Path("src/docs/a.txt"), "alpha");
  SetModifiedTime(Path("src/docs/a.txt"), 1000000000);
  ASSERT_EQ(chmod(Path("src/docs/a.txt").c_str(), 0444), 0);
  Build("setup.exe", {"--title", "My App", "--dir", "C:\\App", "--command", "setup.exe", "--auto-start",
                      "--check-word", "-C", Path("src"), "."});
  const Outcome listed = Mksfx({"list", Path("setup.exe")});
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  for (const char* part : {"window title:    \"My App\"", "directory:       \"C:\\App\"", "command:         \"setup.exe\"",
                           "auto start:      on", "skip not older:  on", "2 entries", "matches",
                           "-lh0-          5          5 100%  2001-09-09 01:46:40  R---A  ", "docs/a.txt\n",
                           "-lhd-          0          0    -"})
    EXPECT_TRUE(Contains(listed.Out, part)) << part << "\n" << listed.Out;
}

// The question and the script as the installer reads them, line by line, in quotes that show blanks at either end;
// a text whose crc differs is refused in the installer's words, as the installer refuses it.
TEST_F(MksfxCheckTest, ListShowsTheQuestionAndTheScript) {
  WriteFile(Path("src/a.txt"), "a");
  WriteFile(Path("setup.script"), "$WindowTitle=  My App  \r\n; a comment\r\n\r\n$Flag=17\r\n");
  Build("setup.exe", {"--script", Path("setup.script"), "--question", "Install the viewer?\nIt needs 2 MB.", "-C",
                      Path("src"), "."});
  const Outcome listed = Mksfx({"list", Path("setup.exe")});
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  EXPECT_TRUE(Contains(listed.Out,
                       "script (\"$\"):    \"$WindowTitle=  My App  \"\n"
                       "                 \"; a comment\"\n"
                       "                 \"\"\n"
                       "                 \"$Flag=17\"\n"
                       "question (\"!\"):  \"Install the viewer?\"\n"
                       "                 \"It needs 2 MB.\"\n"))
      << listed.Out;

  TestEntry damaged = MakeFileEntry("", "$", {'$', 'F', 'l', 'a', 'g', '=', '1'});
  damaged.ForcedDataCrc = static_cast<uint16_t>(EntryDataCrc(damaged) ^ 1);
  const std::string crafted = Crafted({damaged, MakeFileEntry("", "a.txt", {'a'})});
  const Outcome refused = Mksfx({"list", crafted});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_FALSE(Contains(refused.Out, "script (")) << refused.Out;
  EXPECT_TRUE(Contains(refused.Err, "\"" + crafted + "\" CRC ERROR")) << refused.Err;
}

TEST_F(MksfxCheckTest, UsageErrorsAreStatusTwo) {
  WriteFile(Path("src/a.txt"), "a");
  Build("setup.exe", {"-C", Path("src"), "."});
  const std::vector<std::vector<std::string>> usages = {
      {"extract"},
      {"test", Path("setup.exe"), Path("setup.exe")},
      {"extract", "--overwrite", "--skip", Path("setup.exe")},
      {"list", "--yes", Path("setup.exe")},
      {"extract", "-C"},
  };
  for (const std::vector<std::string>& arguments : usages) EXPECT_EQ(Mksfx(arguments).Status, 2) << arguments[1];
  const Outcome missing = Mksfx({"list", Path("none.exe")});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_TRUE(Contains(missing.Err, Path("none.exe"))) << missing.Err;
}

}  // namespace
