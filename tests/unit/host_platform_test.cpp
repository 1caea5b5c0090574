// The host platform's output side: paths kept below an output root, the read-only bit, discarding, the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/posix/host_state.h"
#include "test_support.h"

namespace {

class HostPlatformTest : public CoreTest {};

TEST_F(HostPlatformTest, OutputRootKeepsEveryPathBelowIt) {
  host::SetOutputRoot("/out");
  const std::pair<const char*, const char*> cases[] = {
      {"readme.txt", "/out/readme.txt"},
      {"C:\\Program Files\\App\\a.txt", "/out/C/Program Files/App/a.txt"},
      {"C:/WINDOWS/", "/out/C/WINDOWS"},
      {"D:x.txt", "/out/D/x.txt"},
      {"/etc/passwd", "/out/etc/passwd"},
      {"\\\\server\\share\\x", "/out/server/share/x"},
      {"../../x", "/out/x"},
      {"a/../../b/./c", "/out/b/c"},
      {"C:/../../etc", "/out/etc"},
      {"", "/out"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(host::HostPath(path), expected) << path;
  host::SetOutputRoot("");
  EXPECT_EQ(host::HostPath("C:/x/../y"), "C:/x/../y");
}

TEST_F(HostPlatformTest, ReadOnlyMapsToTheWriteBitAndRefusesReplacement) {
  const std::string path = WriteFile("locked.txt", {'x'});
  EXPECT_EQ(GetFileAttributesAt(path.c_str()) & AttributeReadOnly, 0u);
  ASSERT_TRUE(SetFileAttributesAt(path.c_str(), AttributeReadOnly));
  EXPECT_EQ(GetFileAttributesAt(path.c_str()), AttributeReadOnly);
  // Even root may not replace a read-only file, as on Windows.
  EXPECT_EQ(CreateOutputFile(path.c_str()), NoFile);
  ASSERT_TRUE(SetFileAttributesAt(path.c_str(), AttributeNormal));
  const FileHandle file = CreateOutputFile(path.c_str());
  ASSERT_TRUE(IsOpenFile(file));
  CloseOutputFile(file);
  EXPECT_EQ(GetFileAttributesAt(Folder.c_str()), AttributeDirectory);
  EXPECT_EQ(GetFileAttributesAt((Folder / "none").c_str()), NoAttributes);
  EXPECT_FALSE(SetFileAttributesAt((Folder / "none").c_str(), AttributeNormal));
}

TEST_F(HostPlatformTest, DiscardedOutputLeavesNothingAndFindsNothing) {
  const std::string existing = WriteFile("there.txt", {'x'});
  host::DiscardOutput(true);
  EXPECT_EQ(GetFileAttributesAt(existing.c_str()), NoAttributes);
  const std::string created = (Folder / "new.txt").string();
  const FileHandle file = CreateOutputFile(created.c_str());
  ASSERT_TRUE(IsOpenFile(file));
  uint32_t written = 0;
  EXPECT_TRUE(WriteOutputFile(file, "abc", 3, &written));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(CloseOutputFile(file));
  EXPECT_TRUE(CreateFolder((Folder / "sub").c_str()));
  EXPECT_TRUE(DeleteFileAt(existing.c_str()));
  host::DiscardOutput(false);
  EXPECT_FALSE(std::filesystem::exists(created));
  EXPECT_FALSE(std::filesystem::exists(Folder / "sub"));
  EXPECT_TRUE(std::filesystem::exists(existing));
}

TEST_F(HostPlatformTest, CommandsAreRecordedNotRun) {
  StartCommand(nullptr, "notepad", "readme.txt", "C:\\App");
  StartCommand(nullptr, "setup.exe", nullptr, "C:\\App");
  ASSERT_EQ(host::Commands().size(), 2u);
  EXPECT_EQ(host::Commands()[0].program, "notepad");
  EXPECT_EQ(host::Commands()[0].parameters, "readme.txt");
  EXPECT_EQ(host::Commands()[0].directory, "C:\\App");
  EXPECT_EQ(host::Commands()[1].parameters, "");
}

}  // namespace
