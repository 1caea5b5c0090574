// Existing archives given to `mksfx build --archive`: jlha's archives of header levels 0, 1 and 2 install
// byte-identical with their names and times when the core walks the installer; level-0 and level-1 headers become
// level 2 with their times, attributes and extended headers; what the installer could not extract is refused,
// naming the entry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <sstream>

#include "builder_fixtures.h"
#include "cli/cli.h"
#include "format/format.h"
#include "installer_walk.h"
#include "missing_prerequisite.h"
#include "package/archive_reader.h"
#include "test_support.h"

using builder_test::Quote;
using builder_test::ReferenceCrc16;

namespace {

constexpr size_t StubSize = 2048;

uint32_t DosTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
  return (year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second / 2;
}

void AppendU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(Bytes& out, uint32_t value) {
  AppendU16(out, static_cast<uint16_t>(value));
  AppendU16(out, static_cast<uint16_t>(value >> 16));
}

// A level-0 or level-1 entry laid out byte by byte, independently of the code under test.
struct OldEntry {
  uint8_t Level = 0;
  std::string Method = "-lh0-";
  std::string Name{};
  Bytes Data{};
  uint32_t Time = DosTime(2001, 2, 3, 4, 5, 6);
  uint8_t Attributes = 0x20;
  uint8_t OsId = 'U';
  bool HeaderCrc = true;                         // level 1: a 0x00 extended header first
  std::vector<RawExtendedHeader> Extensions{};   // level 1: behind it
  std::optional<uint32_t> CompressedSize{};
  bool BreakChecksum = false;
  bool BreakHeaderCrc = false;
};

Bytes Encode(const OldEntry& entry) {
  Bytes header = {0, 0};
  header.insert(header.end(), entry.Method.begin(), entry.Method.end());
  AppendU32(header, 0);  // compressed size, set below
  AppendU32(header, static_cast<uint32_t>(entry.Data.size()));
  AppendU32(header, entry.Time);
  header.push_back(entry.Attributes);
  header.push_back(entry.Level);
  header.push_back(static_cast<uint8_t>(entry.Name.size()));
  header.insert(header.end(), entry.Name.begin(), entry.Name.end());
  AppendU16(header, ReferenceCrc16(entry.Data));
  Bytes chain;
  size_t crcAt = 0;
  if (entry.Level == 1) {
    header.push_back(entry.OsId);
    std::vector<RawExtendedHeader> extensions = entry.Extensions;
    if (entry.HeaderCrc) extensions.insert(extensions.begin(), {0x00, Bytes{0, 0}});
    // Each size counts the type, the data and the next size field; the first size ends the base header.
    for (const RawExtendedHeader& extension : extensions) {
      AppendU16(chain.empty() ? header : chain, static_cast<uint16_t>(3 + extension.Data.size()));
      chain.push_back(extension.Type);
      if (extension.Type == 0x00) crcAt = chain.size();
      chain.insert(chain.end(), extension.Data.begin(), extension.Data.end());
    }
    AppendU16(chain.empty() ? header : chain, 0);
  }
  const uint32_t compressed = entry.CompressedSize.value_or(static_cast<uint32_t>(chain.size() + entry.Data.size()));
  for (int i = 0; i < 4; ++i) header[7 + i] = static_cast<uint8_t>(compressed >> (8 * i));
  header[0] = static_cast<uint8_t>(header.size() - 2);
  for (size_t i = 2; i < header.size(); ++i) header[1] = static_cast<uint8_t>(header[1] + header[i]);
  if (entry.BreakChecksum) header[1] ^= 0x01;
  Bytes out = header;
  out.insert(out.end(), chain.begin(), chain.end());
  if (crcAt != 0) {
    uint16_t crc = ReferenceCrc16(out);  // its own two bytes are still zero
    if (entry.BreakHeaderCrc) crc ^= 1;
    out[header.size() + crcAt] = static_cast<uint8_t>(crc);
    out[header.size() + crcAt + 1] = static_cast<uint8_t>(crc >> 8);
  }
  out.insert(out.end(), entry.Data.begin(), entry.Data.end());
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Outcome {
  int Status;
  std::string Err;
};

class ArchiveImportTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Bytes stub(StubSize);
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 5 + 1);
    builder_test::WriteFile(Path("stub.exe"), stub);
  }

  std::string Path(const std::string& relative) const { return (Folder / relative).string(); }

  Outcome Build(const std::string& archive, const std::string& installer) {
    std::ostringstream out, err;
    const int status = RunMksfx({"build", "-o", installer, "--stub", Path("stub.exe"), "--archive", archive},
                                Path("no-such-folder"), out, err);
    return {status, err.str()};
  }

  // The installer's archive, without the stub.
  Bytes ArchiveOf(const std::string& installer) {
    const Bytes image = builder_test::ReadFile(installer);
    return Bytes(image.begin() + StubSize, image.end());
  }

  void SetTime(const std::string& relative, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, 0), 0) << relative;
  }
};

// One file or folder of the tree jlha packs: where it is, the name its entry must get, its time and contents.
struct TreeItem {
  std::string DiskPath;
  std::string EntryName;
  time_t Time;
  bool IsDirectory;
  Bytes Data;
};

TEST_F(ArchiveImportTest, JlhaArchivesOfEveryLevelAndMethodInstallWithTheirNamesTimesAndBytes) {
  if (!builder_test::ToolAvailable("jlha")) MISSING_PREREQUISITE("jlha is not installed");
  Bytes text;
  for (int i = 0; text.size() < 60000; ++i) {
    const std::string line = "line " + std::to_string(i * 7 % 1000) + " of a text that repeats itself\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  Bytes random(20000);
  uint32_t state = 7;
  for (uint8_t& b : random) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  // jlha writes names in ISO-8859-1. Times are even: MS-DOS times count in two-second steps.
  const std::vector<TreeItem> tree = {
      {"docs", "docs/", 1300000000, true, {}},
      {"docs/dir with space", "docs/dir with space/", 1300000002, true, {}},
      {"docs/dir with space/\xC3\xBCn\xC3\xAF", "docs/dir with space/\xFCn\xEF/", 1300000004, true, {}},
      {"docs/dir with space/\xC3\xBCn\xC3\xAF/na\xC3\xAFve #1.txt", "docs/dir with space/\xFCn\xEF/na\xEFve #1.txt",
       1400000000, false, text},
      {"docs/[x] a&b (1).tar.gz", "docs/[x] a&b (1).tar.gz", 1400000002, false, random},
      {"docs/-dash", "docs/-dash", 1400000004, false, Text("dash")},
      {"docs/d1", "docs/d1/", 1300000006, true, {}},
      {"docs/d1/d2", "docs/d1/d2/", 1300000008, true, {}},
      {"docs/d1/d2/d3", "docs/d1/d2/d3/", 1300000010, true, {}},
      {"docs/d1/d2/d3/" + std::string(50, 'L') + ".txt", "docs/d1/d2/d3/" + std::string(50, 'L') + ".txt",
       1500000000, false, Bytes(text.begin(), text.begin() + 5000)},
      {"docs/d1/empty.dat", "docs/d1/empty.dat", 1500000002, false, {}},
      {"readme.txt", "readme.txt", 1600000000, false, Text("read me\r\n")},
  };
  for (const TreeItem& item : tree) {
    if (item.IsDirectory) {
      std::filesystem::create_directories(Path("tree/" + item.DiskPath));
    } else {
      builder_test::WriteFile(Path("tree/" + item.DiskPath), item.Data);
    }
  }
  for (const TreeItem& item : tree) SetTime("tree/" + item.DiskPath, item.Time);

  for (const char level : {'0', '1', '2'}) {
    for (const char method : {'5', '6', '7'}) {
      const std::string name = std::string("l") + level + "o" + method;
      SCOPED_TRACE(name);
      const std::string archive = Path(name + ".lzh");
      ASSERT_EQ(builder_test::RunShell("cd " + Quote(Path("tree")) + " && LC_ALL=C.UTF-8 TZ=UTC jlha c" + level + "o" +
                                       method + "q " + Quote(archive) + " docs readme.txt >/dev/null 2>&1"),
                0);
      const Outcome outcome = Build(archive, Path(name + ".exe"));
      ASSERT_EQ(outcome.Status, 0) << outcome.Err;

      std::map<std::string, WalkedEntry> walked;
      std::set<std::string> methods;
      for (WalkedEntry& entry : WalkInstaller(Path(name + ".exe"), Folder.string())) {
        methods.insert(entry.Method);
        walked[entry.Name] = std::move(entry);
      }
      EXPECT_EQ(walked.size(), tree.size());
      for (const TreeItem& item : tree) {
        SCOPED_TRACE(item.EntryName);
        const auto found = walked.find(item.EntryName);
        ASSERT_NE(found, walked.end());
        const WalkedEntry& entry = found->second;
        EXPECT_EQ(entry.Method == "-lhd-", item.IsDirectory);
        EXPECT_EQ(entry.Data, item.Data);
        EXPECT_TRUE(entry.CrcMatches);
        EXPECT_EQ(entry.WriteTime, static_cast<uint32_t>(item.Time));
        EXPECT_EQ(entry.AccessTime, static_cast<uint32_t>(item.Time));
      }
      // jlha stores what it cannot shrink: the random bytes, the empty and the tiny files.
      EXPECT_EQ(methods, (std::set<std::string>{"-lh0-", std::string("-lh") + method + "-", "-lhd-"}));
    }
  }
}

TEST_F(ArchiveImportTest, OldHeadersBecomeLevel2WithTheirTimesAttributesAndExtensions) {
  // Level 0 with '/' and '\' as separators, a directory without a trailing one; level 1 with its directory in
  // 0x02, a name in 0x01 that replaces the one in the base header, a Unix time (0x54) that wins over the MS-DOS
  // time, and a permission header (0x50) that is kept; a level-2 entry between them stays byte for byte.
  OldEntry dir{.Method = "-lhd-", .Name = "top/sub", .Time = DosTime(2000, 2, 29, 12, 34, 56), .Attributes = 0x10};
  OldEntry slashed{
      .Name = "top/sub\\a.txt", .Data = Text("aaa"), .Time = DosTime(1980, 1, 1, 0, 0, 0), .Attributes = 0x21};
  const TestEntry modern = MakeFileEntry("top\xFF", "modern.txt", Text("level two"), 1234567890, 0x20);
  OldEntry unix{.Level = 1,
                .Name = "ignored.txt",
                .Data = Text("from unix"),
                .Time = DosTime(2010, 5, 6, 7, 8, 10),
                .Attributes = 0x01,
                .OsId = 'U',
                .Extensions = {{0x02, Text("top\xFFsub\xFF")},
                               {0x01, Text("b.txt")},
                               {0x50, Bytes{0xA4, 0x81}},
                               {0x54, Bytes{0x01, 0x02, 0x03, 0x44}}}};
  OldEntry plain{.Level = 1, .Name = "c.txt", .Data = Text("ccc"), .Time = DosTime(2106, 2, 7, 6, 28, 14), .OsId = 'M',
                 .HeaderCrc = false};
  Bytes archive;
  for (const Bytes& part : {Encode(dir), Encode(slashed), EncodeEntry(modern), Encode(unix), Encode(plain)})
    archive.insert(archive.end(), part.begin(), part.end());
  archive.push_back(0);
  archive.insert(archive.end(), {0x1A, 0x1A, 0x1A});  // behind the end marker: left out
  builder_test::WriteFile(Path("old.lzh"), archive);
  const Outcome outcome = Build(Path("old.lzh"), Path("old.exe"));
  ASSERT_EQ(outcome.Status, 0) << outcome.Err;

  const std::vector<WalkedEntry> walked = WalkInstaller(Path("old.exe"), Folder.string());
  struct Expected {
    const char* Name;
    uint32_t Time;
    uint16_t Attributes;
    Bytes Data;
  };
  const Expected expected[] = {
      {"top/sub/", 951827696, 0x10, {}},
      {"top/sub/a.txt", 315532800, 0x21, Text("aaa")},
      {"top/modern.txt", 1234567890, 0x20, Text("level two")},
      {"top/sub/b.txt", 0x44030201, 0x01, Text("from unix")},
      {"c.txt", 4294967294, 0x20, Text("ccc")},
  };
  ASSERT_EQ(walked.size(), std::size(expected));
  for (size_t i = 0; i < walked.size(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(walked[i].Name, expected[i].Name);
    EXPECT_EQ(walked[i].WriteTime, expected[i].Time);
    EXPECT_EQ(walked[i].Attributes, expected[i].Attributes);
    EXPECT_EQ(walked[i].Data, expected[i].Data);
    EXPECT_TRUE(walked[i].CrcMatches);
  }

  const Bytes converted = ArchiveOf(Path("old.exe"));
  const std::vector<ParsedEntry> headers = ReadArchiveHeaders(converted);
  ASSERT_EQ(headers.size(), 5u);
  EXPECT_EQ(headers[0].DirName, "top\xFFsub\xFF");
  EXPECT_EQ(headers[1].DirName + "|" + headers[1].FileName, "top\xFFsub\xFF|a.txt");
  EXPECT_EQ(headers[1].Header.OsId, 'M');
  const Bytes modernBytes = EncodeEntry(modern);
  EXPECT_EQ(Bytes(converted.begin() + static_cast<long>(headers[2].Offset),
                  converted.begin() + static_cast<long>(headers[2].Offset + modernBytes.size())),
            modernBytes);
  EXPECT_EQ(headers[3].Header.OsId, 'U');
  std::vector<uint8_t> types;
  const std::vector<RawExtendedHeader> extensions = ExtendedHeadersOf(converted, headers[3]);
  for (const RawExtendedHeader& extension : extensions) types.push_back(extension.Type);
  EXPECT_EQ(types, (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x50, 0x54}));
  EXPECT_EQ(extensions[3].Data, (Bytes{0xA4, 0x81}));
  for (const ParsedEntry& header : headers) EXPECT_EQ(header.Header.CompressedSize, header.Header.UncompressedSize);
  // The last entry's data, then the end marker.
  Bytes end = {'c'};
  end.resize(1 + EndMarkerSize, 0);
  EXPECT_EQ(Bytes(converted.end() - static_cast<long>(end.size()), converted.end()), end);
}

TEST_F(ArchiveImportTest, RefusesWhatTheInstallerCouldNotExtractNamingTheEntry) {
  const OldEntry sound{.Name = "dir\\sound.txt", .Data = Text("sound")};
  struct Case {
    OldEntry Entry;
    const char* Message;
  };
  std::vector<Case> cases = {
      {{.Method = "-lh1-", .Name = "dir\\old.txt", .Data = Text("x")},
       "entry \"dir\\old.txt\" at offset @: method -lh1- is not one the installer can extract"},
      {{.Level = 1, .Method = "-lh1-", .Name = "lh1.txt", .Data = Text("x")},
       "entry \"lh1.txt\" at offset @: method -lh1-"},
      {{.Level = 1, .Method = "-lzs-", .Name = "x", .Extensions = {{0x02, Text("d\xFF")}}},
       "entry \"d/x\" at offset @: method -lzs-"},
      {{.Name = "bad.txt", .BreakChecksum = true}, "entry header at offset @: header checksum mismatch"},
      {{.Level = 1, .Name = "bad.txt", .BreakHeaderCrc = true}, "entry header at offset @: header CRC mismatch"},
      {{.Level = 1, .Name = "x", .Data = Text("data"), .CompressedSize = 2}, "larger than the compressed size"},
      {{.Name = "long.txt", .Data = Text("data"), .CompressedSize = 1000},
       "entry \"long.txt\" at offset @: data runs past"},
      {{.Name = "when.txt", .Time = DosTime(2001, 0, 1, 0, 0, 0)}, "entry \"when.txt\" at offset @: time stamp"},
      {{.Name = "leap.txt", .Time = DosTime(2100, 2, 29, 0, 0, 0)}, "entry \"leap.txt\" at offset @: time stamp"},
      {{.Name = "late.txt", .Time = DosTime(2106, 2, 7, 6, 28, 16)}, "entry \"late.txt\" at offset @: time stamp"},
      {{.Name = std::string("nul\0.txt", 8)}, "entry \"nul\\x00.txt\" at offset @: name holds a zero byte"},
      {{.Level = 1, .Name = std::string(200, 'f'), .Extensions = {{0x02, Bytes(70, 'd')}}},
       "name longer than 259 bytes"},
      {{.Level = 3, .Name = "x"}, "entry header at offset @: header level 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    Bytes archive = Encode(sound);
    const Bytes broken = Encode(c.Entry);
    archive.insert(archive.end(), broken.begin(), broken.end());
    archive.push_back(0);
    builder_test::WriteFile(Path("bad.lzh"), archive);
    const Outcome outcome = Build(Path("bad.lzh"), Path("bad.exe"));
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_NE(outcome.Err.find(Path("bad.lzh") + ": "), std::string::npos) << outcome.Err;
    std::string message = c.Message;
    const size_t at = message.find('@');
    if (at != std::string::npos) message.replace(at, 1, std::to_string(Encode(sound).size()));
    EXPECT_NE(outcome.Err.find(message), std::string::npos) << outcome.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("bad.exe")));
  }
  // A header cut short by the end of the file.
  Bytes cut = Encode(sound);
  cut.resize(cut.size() - 8);
  builder_test::WriteFile(Path("cut.lzh"), cut);
  EXPECT_NE(Build(Path("cut.lzh"), Path("cut.exe")).Err.find("entry header at offset 0: header cut short"),
            std::string::npos);
}

// A level-2 header is kept byte for byte, so the installer's own header check runs over it: a name of 260 bytes,
// or a Windows time stamp header too short for its three times, would make every test of the installer say
// "Bad header". Names must be ones Windows can create as they stand, and no two in one folder may differ only in
// case. Each is refused, naming the entry; a name of 259 bytes passes, and so does a '|' that may be the second
// byte of a double-byte character.
TEST_F(ArchiveImportTest, Level2EntriesPassTheInstallersHeaderCheckAndWindowsNames) {
  const TestEntry first = MakeFileEntry("Dir\xFF", "a.txt", Text("a"));
  const std::string folder = std::string(200, 'd') + "\xFF";
  TestEntry shortTimes = MakeFileEntry("", "times.txt", Text("t"));
  shortTimes.ExtraHeaders = {{0x41, Bytes(8, 0)}};
  const std::pair<TestEntry, const char*> cases[] = {
      {MakeFileEntry(folder, std::string(59, 'f'), Text("x")), "directory and file name are 260 bytes together"},
      {shortTimes, "entry \"times.txt\" at offset @: the installer would take it for a bad header"},
      {MakeFileEntry("", "CON.txt", Text("c")), "entry \"CON.txt\" at offset @: the name CON.txt is the name of a device"},
      {MakeFileEntry("sub\xFF", "a?b", Text("q")), "entry \"sub/a?b\" at offset @: the name a?b holds the character ?"},
      {MakeFileEntry("dir\xFF", "b.txt", Text("b")), "the name dir differs from Dir only in the case of letters"},
      {MakeFileEntry(folder, std::string(58, 'f'), Text("x")), nullptr},
      {MakeFileEntry("", "\x83|", Text("s")), nullptr},
  };
  for (const auto& [entry, message] : cases) {
    SCOPED_TRACE(message == nullptr ? "accepted" : message);
    builder_test::WriteFile(Path("level2.lzh"), EncodeArchive({first, entry}));
    std::filesystem::remove(Path("level2.exe"));
    const Outcome outcome = Build(Path("level2.lzh"), Path("level2.exe"));
    EXPECT_EQ(outcome.Status, message == nullptr ? 0 : 1) << outcome.Err;
    if (message != nullptr) {
      std::string expected = message;
      const size_t at = expected.find('@');
      if (at != std::string::npos) expected.replace(at, 1, std::to_string(EncodeEntry(first).size()));
      EXPECT_NE(outcome.Err.find(expected), std::string::npos) << outcome.Err;
    }
    EXPECT_EQ(std::filesystem::exists(Path("level2.exe")), message == nullptr);
  }
}

}  // namespace
