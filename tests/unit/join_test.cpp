// Joining entry names to the destination: directory macros, drives, rooted and relative names, buffer limits.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "paths/join.h"
#include "paths/macros.h"
#include "test_support.h"

namespace {

constexpr uint32_t OutputPathSize = sizeof(WorkArea::OutputPath);
constexpr uint32_t EntryNameSize = sizeof(WorkArea::EntryName);
constexpr uint32_t DestinationDirSize = sizeof(WorkArea::DestinationDir);

// The join's texts, each in a heap block of exactly its work-area size, so a sanitizer sees any overrun.
struct JoinBuffers {
  std::unique_ptr<char[]> out = std::make_unique<char[]>(OutputPathSize);
  std::unique_ptr<char[]> destination = std::make_unique<char[]>(DestinationDirSize);
  std::unique_ptr<char[]> name = std::make_unique<char[]>(EntryNameSize);
};

class JoinTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The real environment never reaches %WORK% or %ProgramFiles%.
    host::SetEnvironmentValue("TEMP", "C:\\TEMP");
    host::ClearEnvironmentValue("TMP");
    host::ClearEnvironmentValue("ProgramW6432");
  }

  // Joins as the extraction does; the entry name keeps its expansion in Name.
  std::string Join(const std::string& destination, const std::string& entry) {
    if (destination.size() >= DestinationDirSize || entry.size() >= EntryNameSize) {
      ADD_FAILURE() << "a text longer than its buffer";
      return {};
    }
    std::strcpy(Buffers.destination.get(), destination.c_str());
    std::strcpy(Buffers.name.get(), entry.c_str());
    JoinDestination(Buffers.out.get(), OutputPathSize, Buffers.destination.get(), Buffers.name.get(), EntryNameSize);
    Name = Buffers.name.get();
    return Buffers.out.get();
  }
  JoinBuffers Buffers;
  std::string Name;
};

TEST_F(JoinTest, DestinationsAndMacros) {
  struct Case {
    const char* destination;
    const char* entry;
    const char* expected;
    void (*setup)() = nullptr;
  };
  const Case cases[] = {
      {"C:\\App", "doc/readme.txt", "C:\\App/doc\\readme.txt"},
      {"C:\\App\\", "doc/readme.txt", "C:\\App\\doc\\readme.txt"},
      {"C:", "readme.txt", "C:readme.txt"},
      {"C:\\App", "/root.txt", "C:\\root.txt"},
      {"App", "/root.txt", "\\root.txt"},
      {"", "/root.txt", "\\root.txt"},
      {"C:\\App", "D:/other/x.txt", "D:\\other\\x.txt"},
      {"", "x.txt", "x.txt"},
      {"C:\\App", "%windir%/FONTS/x.fon", "C:\\WINDOWS\\FONTS\\x.fon"},
      {"C:\\App", "%WINDIR%/FONTS/x.fon", "C:\\WINDOWS\\FONTS\\x.fon"},
      {"C:\\App", "%WinRoot%/x.txt", "C:\\x.txt"},
      {"C:\\App", "%SystemDir%/x.dll", "C:\\WINDOWS\\SYSTEM\\x.dll"},
      {"C:\\App", "%Search%/notepad.exe", "C:\\WINDOWS\\notepad.exe",
       [] { host::SetSearchResult("notepad.exe", "C:\\WINDOWS\\notepad.exe"); }},
      {"C:\\App", "%Search%/sub/x.dll", "D:\\LIB\\sub\\x.dll", [] { host::SetSearchResult("x.dll", "D:\\LIB\\x.dll"); }},
      {"C:\\App", "%Search%/missing.dll", "C:\\WINDOWS\\SYSTEM\\missing.dll"},
      // A found path that does not fit 256 bytes counts as not found.
      {"C:\\App", "%Search%/x.dll", "C:\\WINDOWS\\SYSTEM\\x.dll",
       [] { host::SetSearchResult("x.dll", "D:\\" + std::string(260, 'L') + "\\x.dll"); }},
      {"C:\\App", "%Search%/", "C:\\App/%Search%\\"},
      {"C:\\App", "%Other%/x.txt", "C:\\App/%Other%\\x.txt"},
      {"C:\\App", "sub/%WinDir%/x", "C:\\App/sub\\%WinDir%\\x"},
      {"C:\\App", "%WinDir%FONTS", "C:\\WINDOWSFONTS"},
      {"C:\\App", "%work%/x", "C:\\TEMP\\x"},
      {"C:\\App", "%WORK%/x", "C:\\TEMP\\\\x", [] { host::SetEnvironmentValue("TEMP", "C:\\TEMP\\"); }},
      {"C:\\App", "%WORK%/x", "D:\\TMP\\x",
       [] {
         host::ClearEnvironmentValue("TEMP");
         host::SetEnvironmentValue("TMP", "D:\\TMP");
       }},
      // A TEMP value that does not fit 256 bytes gives nothing, so TMP is next.
      {"C:\\App", "%WORK%/x", "D:\\TMP\\x",
       [] {
         host::SetEnvironmentValue("TEMP", "C:\\" + std::string(253, 'T'));
         host::SetEnvironmentValue("TMP", "D:\\TMP");
       }},
      // A Windows directory that cannot be had expands to nothing: the rest is a rooted name.
      {"C:\\App", "%WinDir%/x", "C:\\x", [] { host::SetWindowsDirectory("C:\\" + std::string(300, 'W')); }},
      {"D:\\App", "%WinDir%/x", "D:\\x", [] { host::SetWindowsDirectory(""); }},
      {"C:\\App", "%WinDir%/x", "E:\\WIN\\x", [] { host::SetWindowsDirectory("E:\\WIN"); }},
      // A 32-bit Windows: the shell's program folder. On 64-bit Windows the shell gives this 32-bit program the
      // 32-bit folder, and ProgramW6432 names the system's own, which wins.
      {"C:\\App", "%ProgramFiles%/My App/app.exe", "C:\\Program Files\\My App\\app.exe"},
      {"C:\\App", "%programfiles%/My App/app.exe", "C:\\Program Files\\My App\\app.exe",
       [] {
         host::SetShellFolder(ShellFolder::ProgramFiles, "C:\\Program Files (x86)");
         host::SetEnvironmentValue("ProgramW6432", "C:\\Program Files");
       }},
      // An empty ProgramW6432, or one that does not fit 256 bytes, names nothing.
      {"C:\\App", "%ProgramFiles%/x", "D:\\Programs\\x",
       [] {
         host::SetShellFolder(ShellFolder::ProgramFiles, "D:\\Programs");
         host::SetEnvironmentValue("ProgramW6432", "");
       }},
      {"C:\\App", "%ProgramFiles%/x", "D:\\Programs\\x",
       [] {
         host::SetShellFolder(ShellFolder::ProgramFiles, "D:\\Programs");
         host::SetEnvironmentValue("ProgramW6432", "C:\\" + std::string(253, 'P'));
       }},
      {"C:\\App", "%LocalAppData%/Programs/My App/app.exe",
       "C:\\Users\\User\\AppData\\Local\\Programs\\My App\\app.exe"},
      {"C:\\App", "%LOCALAPPDATA%/x", "E:\\Profiles\\Ann\\Local\\x",
       [] { host::SetShellFolder(ShellFolder::LocalAppData, "E:\\Profiles\\Ann\\Local"); }},
      // A shell folder that cannot be had expands to nothing, as the Windows directory does.
      {"D:\\App", "%LocalAppData%/x", "D:\\x", [] { host::SetShellFolder(ShellFolder::LocalAppData, ""); }},
      {"D:\\App", "%ProgramFiles%/x", "D:\\x",
       [] { host::SetShellFolder(ShellFolder::ProgramFiles, "C:\\" + std::string(300, 'F')); }},
      {"C:\\App", "%ProgramFiles%x", "C:\\Program Filesx"},
      {"C:\\App", "%ProgramFile%/x", "C:\\App/%ProgramFile%\\x"},
      // The destination is never expanded.
      {"%WinDir%", "x.txt", "%WinDir%/x.txt"},
      // The separator test looks at whole characters: 0x95 0x5C is one Shift_JIS character, not a '\'.
      {"C:\\\x95\x5C", "x.txt", "C:\\\x95\x5C/x.txt", [] { host::SetCodePage(932); }},
      {"C:\\\x95\x5C", "x.txt", "C:\\\x95\x5Cx.txt"},
      {"C:\\App", "%Search%/\x95\x5C.dll", "D:\\LIB\\\x95\x5C.dll",
       [] {
         host::SetCodePage(932);
         host::SetSearchResult("\x95\x5C.dll", "D:\\LIB\\\x95\x5C.dll");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " + " + c.entry);
    host::Reset();
    host::SetEnvironmentValue("TEMP", "C:\\TEMP");
    host::ClearEnvironmentValue("TMP");
    host::ClearEnvironmentValue("ProgramW6432");
    if (c.setup != nullptr) c.setup();
    EXPECT_EQ(Join(c.destination, c.entry), c.expected);
  }
}

TEST_F(JoinTest, WorkDirectoryWithoutTempIsTheWindowsTempFolderAndIsCreated) {
  const std::filesystem::path windows = Folder / "WIN";
  std::filesystem::create_directory(windows);
  host::SetWindowsDirectory(windows.string());
  host::ClearEnvironmentValue("TEMP");
  host::ClearEnvironmentValue("TMP");
  // The host folder is rooted, so the expanded name lands on the destination's drive.
  std::string expected = "C:" + (windows / "TEMP").string() + "/x";
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(Join("C:\\App", "%WORK%/x"), expected);
  EXPECT_TRUE(std::filesystem::is_directory(windows / "TEMP"));

  // Neither variable fits 256 bytes: the same folder.
  host::SetEnvironmentValue("TEMP", std::string(256, 'T'));
  host::SetEnvironmentValue("TMP", std::string(300, 'T'));
  EXPECT_EQ(Join("C:\\App", "%WORK%/x"), expected);
}

TEST_F(JoinTest, LongestNameAndDestinationFillTheOutputPath) {
  const std::string destination = "C:\\" + std::string(252, 'D');
  const std::string name = "sub/" + std::string(255, 'n');
  ASSERT_EQ(destination.size(), 255u);
  ASSERT_EQ(name.size(), 259u);
  const std::string joined = Join(destination, name);
  EXPECT_EQ(Name, "sub\\" + std::string(255, 'n'));
  EXPECT_EQ(joined, destination + "/sub\\" + std::string(255, 'n'));
  EXPECT_EQ(joined.size(), OutputPathSize - 1);
}

TEST_F(JoinTest, ExpansionLongerThanTheNameIsCut) {
  const std::string temp = "C:\\" + std::string(250, 'T');
  host::SetEnvironmentValue("TEMP", temp);
  const std::string rest = std::string(100, 'r');
  const std::string expanded = (temp + "\\" + rest).substr(0, EntryNameSize - 1);
  EXPECT_EQ(Join("C:\\App", "%WORK%/" + rest), expanded);
  EXPECT_EQ(Name, expanded);

  // The start-up expansion of InstallDir cuts at its own 256 bytes; without a macro it keeps all 255.
  const auto installDir = std::make_unique<char[]>(DestinationDirSize);
  const std::string windows = "C:\\" + std::string(100, 'W');
  host::SetWindowsDirectory(windows);
  std::strcpy(installDir.get(), ("%WinDir%/" + rest + rest).c_str());
  ExpandDirectoryMacro(installDir.get(), DestinationDirSize, "");
  EXPECT_EQ(installDir.get(), (windows + "\\" + rest + rest).substr(0, DestinationDirSize - 1));
  const std::string plain = std::string(254, 'p') + "/";
  std::strcpy(installDir.get(), plain.c_str());
  ExpandDirectoryMacro(installDir.get(), DestinationDirSize, "");
  EXPECT_EQ(installDir.get(), std::string(254, 'p') + "\\");
}

}  // namespace
