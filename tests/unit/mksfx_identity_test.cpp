// mksfx and an installer's identity: names and texts in the installer's code page, refused when it cannot hold
// them; the identity options written into the stub, shown by list and read by other tools; extract creating host
// names from every code page; the loader's marks of the stub shown by list.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive_fixtures.h"
#include "builder_fixtures.h"
#include "format/format.h"
#include "identity/icon_file.h"
#include "identity/pe_format.h"
#include "missing_prerequisite.h"
#include "package/archive_reader.h"
#include "pe_fixture.h"

using builder_test::Contains;
using builder_test::Quote;
using builder_test::ReadFile;
using builder_test::RunShell;
using builder_test::WriteFile;
using Outcome = builder_test::MksfxOutcome;

namespace {

class MksfxIdentityTest : public ::testing::Test {
 protected:
  builder_test::TempFolder Folder;

  void SetUp() override {
    // A stub as the real one is laid out, with a manifest and the program icon.
    const Bytes icon(744, 0x32);
    const std::vector<IconImage> images = {{32, 32, 16, 1, 4, false, icon}};
    WriteFile(Path("stub.exe"), pe_fixture::ImageWith({{{3, {}}, {1, {}}, 0x409, 0, icon},
                                                        {{14, {}}, {1, {}}, 0x409, 0, EncodeIconGroup(images, 1)},
                                                        {{24, {}}, {1, {}}, 0x409, 0, Bytes(10, 'm')}}));
    WriteFile(Path("fake-stub.exe"), builder_test::FakeStub(2048, 0x90));
    WriteFile(Path("plain-stub.exe"), Bytes(2048, 0x90));
  }
  std::string Path(const std::string& relative) const { return Folder.Path(relative); }

  Outcome Mksfx(const std::vector<std::string>& arguments) {
    return builder_test::RunMksfxCaptured(arguments, Path("no-such-folder"));
  }
  Outcome Build(const std::vector<std::string>& rest, const std::string& stub = "stub.exe") {
    std::vector<std::string> arguments = {"build", "-o", Path("setup.exe"), "--stub", Path(stub)};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return Mksfx(arguments);
  }
  // The stored names of the installer's entries, separators shown as '/'.
  std::string StoredNames() {
    const Bytes installer = ReadFile(Path("setup.exe"));
    std::string names;
    for (const ParsedEntry& entry : ReadArchiveHeaders(installer, ReadU32(installer.data() + SettingsBlockOffset))) {
      std::string name = entry.DirName + entry.FileName;
      for (char& c : name)
        if (c == '\xFF') c = '/';
      names += name + " ";
    }
    return names;
  }
};

TEST_F(MksfxIdentityTest, NamesAndTextsAreWrittenInTheCodePageAndComeBackAsHostNames) {
  const struct {
    std::vector<std::string> Options;
    std::string Name;     // host text
    std::string Stored;   // in the code page
    std::string Title;
    std::string Shown;    // list's code page line
  } cases[] = {
      {{}, "Ünïcødé/Café.txt", "\xDCn\xEF" "c\xF8" "d\xE9/Caf\xE9.txt", "Ünï", "1252 (the default: the installer records none)"},
      {{"--codepage", "932"}, "機能/表.txt", "\x8B\x40\x94\x5C/\x95\x5C.txt", "表", "932 (recorded in the installer)"},
      {{"--codepage", "utf-8"}, "Ωmega/日本.txt", "Ωmega/日本.txt", "Ωmega 日本", "utf-8 (recorded in the installer)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Path("src"));
    std::filesystem::remove_all(Path("out"));
    WriteFile(Path("src/" + c.Name), "content\n");
    std::vector<std::string> options = c.Options;
    options.insert(options.end(), {"--title", c.Title, "-C", Path("src"), "."});
    const Outcome built = Build(options);
    ASSERT_EQ(built.Status, 0) << built.Err;
    const size_t slash = c.Stored.find('/');
    EXPECT_EQ(StoredNames(), c.Stored.substr(0, slash + 1) + " " + c.Stored + " ");

    const Outcome listed = Mksfx({"list", Path("setup.exe")});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_TRUE(Contains(listed.Out, "code page:       " + c.Shown)) << listed.Out;
    EXPECT_TRUE(Contains(listed.Out, "window title:    \"" + c.Title + "\"")) << listed.Out;
    EXPECT_TRUE(Contains(listed.Out, "  " + c.Name + "\n")) << listed.Out;

    // The code page 932 on the host: trail bytes 0x5C split no name.
    const Outcome extracted = Mksfx({"extract", "-C", Path("out"), Path("setup.exe")});
    EXPECT_EQ(extracted.Status, 0) << extracted.Err;
    EXPECT_EQ(ReadFile(Path("out/" + c.Name)), Bytes({'c', 'o', 'n', 't', 'e', 'n', 't', '\n'}));
  }
}

TEST_F(MksfxIdentityTest, WhatTheCodePageCannotHoldIsRefusedAndNothingIsWritten) {
  WriteFile(Path("src/表.txt"), "x");
  WriteFile(Path("plain/readme.txt"), "x");
  WriteFile(Path("script"), "$WindowTitle=Ωmega\n");
  const struct {
    std::vector<std::string> Options;
    int Status;
    std::string Message;
  } cases[] = {
      {{"-C", Path("src"), "."}, 1, "/表.txt: the name cannot be written in code page 1252; code page 932 or utf-8 can hold it"},
      {{"--codepage", "1251", Path("src")}, 1, "/表.txt: the name cannot be written in code page 1251; code page 932 or utf-8"},
      {{"--title", "Ωmega", Path("plain")}, 2, "title cannot be written in code page 1252; code page 1253 or utf-8 can hold it"},
      {{"--dir", "C:\\日本", Path("plain")}, 2, "install directory cannot be written in code page 1252; code page 932"},
      {{"--question", "Ωmega?", Path("plain")}, 1, "question cannot be written in code page 1252; code page 1253"},
      {{"--script", Path("script"), Path("plain")}, 1, Path("script") + ": script cannot be written in code page 1252"},
  };
  for (const auto& c : cases) {
    const Outcome built = Build(c.Options);
    EXPECT_EQ(built.Status, c.Status) << c.Message;
    EXPECT_TRUE(Contains(built.Err, c.Message)) << built.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("setup.exe")));
  }
  EXPECT_EQ(Build({"--codepage", "utf-8", "--title", "Ωmega", "--script", Path("script"), Path("src")}).Status, 0);
}

TEST_F(MksfxIdentityTest, UsageErrorsAndInputsThatAreNoIconOrStub) {
  WriteFile(Path("plain/readme.txt"), "x");
  WriteFile(Path("not-an-icon.ico"), "GIF89a......");
  const struct {
    std::vector<std::string> Options;
    std::string Stub;
    int Status;
    std::string Message;
  } cases[] = {
      {{"--codepage", "1200"}, "stub.exe", 2, "--codepage takes a Windows ANSI code page (1250, 1251"},
      {{"--elevation", "root"}, "stub.exe", 2, "--elevation takes admin, user or highest, not 'root'"},
      {{"--version-info", "Vendor=x"}, "stub.exe", 2, "--version-info takes KEY=VALUE with a KEY of ProductName"},
      {{"--version-info", "FileVersion=1.x"}, "stub.exe", 2, "FileVersion takes one to four numbers"},
      {{"--version-info", "Comments=a", "--version-info", "Comments=b"}, "stub.exe", 2, "Comments is given twice"},
      {{"--icon", Path("not-an-icon.ico")}, "stub.exe", 1, Path("not-an-icon.ico") + ": not an icon file"},
      {{"--icon", Path("missing.ico")}, "stub.exe", 1, Path("missing.ico") + ": No such file"},
      {{"--elevation", "user"}, "plain-stub.exe", 1, Path("plain-stub.exe") + ": damaged PE image: no MZ header"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options = c.Options;
    options.push_back(Path("plain"));
    const Outcome built = Build(options, c.Stub);
    EXPECT_EQ(built.Status, c.Status) << c.Message;
    EXPECT_TRUE(Contains(built.Err, c.Message)) << built.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("setup.exe")));
  }
  // Without identity options a stub that is no PE image is copied as it always was.
  EXPECT_EQ(Build({Path("plain")}, "plain-stub.exe").Status, 0);
}

// What list shows, and what pefile (an independent reader) finds: the checksum over the whole installer, the
// manifest's level, the version strings and numbers, the icon's images.
TEST_F(MksfxIdentityTest, ListAndPefileSeeTheIdentity) {
  WriteFile(Path("plain/readme.txt"), "x");
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 1, 0};
  png.resize(300, 0);
  Bytes icon = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
  WriteU32(icon.data() + 14, static_cast<uint32_t>(png.size()));
  icon.insert(icon.end(), png.begin(), png.end());
  WriteFile(Path("app.ico"), icon);
  const Outcome built = Build({"--elevation", "highest", "--version-info", "ProductName=Tëst App", "--version-info",
                               "FileVersion=1.2.3.4", "--icon", Path("app.ico"), "--check-word", Path("plain")});
  ASSERT_EQ(built.Status, 0) << built.Err;
  const Outcome listed = Mksfx({"list", Path("setup.exe")});
  EXPECT_TRUE(Contains(listed.Out, "execution level: highestAvailable\n"
                                   "version:         file 1.2.3.4, product 1.2.3.4\n"
                                   "  ProductName:      \"Tëst App\"\n"
                                   "  FileVersion:      \"1.2.3.4\"\n"
                                   "icon:            256x256 32-bit\n"))
      << listed.Out;
  EXPECT_EQ(Mksfx({"test", Path("setup.exe")}).Status, 0);

  if (RunShell("/usr/bin/python3 -c 'import pefile' 2>/dev/null") != 0)
    MISSING_PREREQUISITE("python3-pefile is not installed (scripts/setup.sh installs it)");
  const std::string script = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
strings = {k.decode(): v.decode() for t in pe.FileInfo[0] if t.Key == b'StringFileInfo' for s in t.StringTable for k, v in s.entries.items()}
types = {e.id: e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries}
manifest = pe.get_data(types[24].directory.entries[0].directory.entries[0].data.struct.OffsetToData, types[24].directory.entries[0].directory.entries[0].data.struct.Size)
checks = [pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum(), strings == {'ProductName': 'Tëst App', 'FileVersion': '1.2.3.4'},
          (pe.VS_FIXEDFILEINFO[0].FileVersionMS, pe.VS_FIXEDFILEINFO[0].FileVersionLS) == (0x10002, 0x30004),
          b'level="highestAvailable"' in manifest, len(types[3].directory.entries) == 1]
sys.exit(0 if all(checks) else 'checks: ' + str(checks))
)";
  WriteFile(Path("check.py"), script);
  EXPECT_EQ(RunShell("/usr/bin/python3 " + Quote(Path("check.py")) + " " + Quote(Path("setup.exe"))), 0);
}

// An imported archive keeps its names' bytes; the code page given is recorded for list and extract.
TEST_F(MksfxIdentityTest, ImportedNamesKeepTheirBytesAndTheCodePageGivenIsRecorded) {
  TestEntry entry = MakeFileEntry("\x8B\x40\x94\x5C\xFF", "\x95\x5C.txt", Bytes{'x'});
  WriteFile(Path("old.lzh"), EncodeArchive({entry}));
  ASSERT_EQ(Build({"--codepage", "932", "--archive", Path("old.lzh")}).Status, 0);
  EXPECT_EQ(StoredNames(), "\x8B\x40\x94\x5C/\x95\x5C.txt ");
  EXPECT_TRUE(Contains(Mksfx({"list", Path("setup.exe")}).Out, "  機能/表.txt\n"));
  // Another builder's installer counts as 1252 unless --codepage says otherwise.
  ASSERT_EQ(Build({"--archive", Path("old.lzh")}, "fake-stub.exe").Status, 0);
  EXPECT_TRUE(Contains(Mksfx({"list", Path("setup.exe")}).Out, "code page:       1252 (the default"));
  const Outcome given = Mksfx({"list", "--codepage", "932", Path("setup.exe")});
  EXPECT_TRUE(Contains(given.Out, "code page:       932 (given with --codepage)\n")) << given.Out;
  EXPECT_TRUE(Contains(given.Out, "  機能/表.txt\n")) << given.Out;
  EXPECT_EQ(Mksfx({"extract", "--codepage", "932", "-C", Path("out"), Path("setup.exe")}).Status, 0);
  EXPECT_EQ(ReadFile(Path("out/機能/表.txt")), Bytes{'x'});
}

// A stub given with --stub may come from anywhere: list says which of the loader's protections its installers ask
// for. ASLR counts only with the relocations that let the loader move the image.
TEST_F(MksfxIdentityTest, ListShowsTheStubsHardeningMarks) {
  WriteFile(Path("plain/readme.txt"), "x");
  constexpr uint32_t Coff = pe_fixture::PeOffset + 4;
  constexpr uint32_t Relocations =
      pe_fixture::OptionalHeader + OptDirectories + BaseRelocationDirectory * DirectoryEntrySize;
  const struct {
    uint16_t Marks;
    bool RelocationDirectory;
    bool Stripped;  // the file header says the relocations were taken out
    const char* Shown;
  } cases[] = {
      {0, false, false, "ASLR off, NX off, TS-aware off"},
      {DllDynamicBase | DllNxCompatible | DllTerminalServerAware, true, false, "ASLR on, NX on, TS-aware on"},
      {DllDynamicBase | DllNxCompatible, false, false, "ASLR off (no relocations), NX on, TS-aware off"},
      {DllDynamicBase | DllTerminalServerAware, true, true, "ASLR off (no relocations), NX off, TS-aware on"},
  };
  for (const auto& c : cases) {
    Bytes stub = ReadFile(Path("stub.exe"));
    WriteU16(stub.data() + pe_fixture::OptionalHeader + OptDllCharacteristics, c.Marks);
    if (c.RelocationDirectory) {
      WriteU32(stub.data() + Relocations, 0x1000);
      WriteU32(stub.data() + Relocations + 4, 4);
    }
    if (c.Stripped) {
      uint8_t* characteristics = stub.data() + Coff + CoffCharacteristics;
      WriteU16(characteristics, ReadU16(characteristics) | CoffRelocationsStripped);
    }
    WriteFile(Path("marked-stub.exe"), stub);
    ASSERT_EQ(Build({Path("plain")}, "marked-stub.exe").Status, 0) << c.Shown;
    const Outcome listed = Mksfx({"list", Path("setup.exe")});
    EXPECT_TRUE(Contains(listed.Out, std::string("hardening:       ") + c.Shown + "\n")) << listed.Out;
  }

  if (!std::filesystem::exists(SFX_STUB_PATH)) MISSING_PREREQUISITE("the stub " << SFX_STUB_PATH << " is not built");
  WriteFile(Path("real-stub.exe"), ReadFile(SFX_STUB_PATH));
  ASSERT_EQ(Build({Path("plain")}, "real-stub.exe").Status, 0);
  EXPECT_TRUE(Contains(Mksfx({"list", Path("setup.exe")}).Out, "hardening:       ASLR on, NX on, TS-aware on\n"));
}

}  // namespace
