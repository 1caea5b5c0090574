// The host platform's output side: paths kept below an output root where no link is followed, special files
// refused, only this run's files deleted, the read-only bit, discarding, the shell, the module path.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/host/host_state.h"
#include "builder_fixtures.h"
#include "test_support.h"

namespace {

class HostPlatformTest : public CoreTest {
 protected:
  // An output root with a folder outside it, and every refusal recorded as "met: what".
  void UseRoot() {
    Root = (Folder / "root").string();
    Outside = (Folder / "outside").string();
    std::filesystem::create_directories(Root);
    std::filesystem::create_directories(Outside);
    host::SetOutputRoot(Root);
    host::SetRefusalHook([this](const std::string& met, const char* what) { Refusals.push_back(met + ": " + what); });
  }
  std::string Text(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string Root;
  std::string Outside;
  std::vector<std::string> Refusals;
};

std::string Written(const char* path, const std::string& text) {
  const FileHandle file = CreateOutputFile(path);
  if (!IsOpenFile(file)) return "not created";
  uint32_t written = 0;
  WriteOutputFile(file, text.data(), static_cast<uint32_t>(text.size()), &written);
  return CloseOutputFile(file) ? "" : "not closed";
}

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

// Each call at a path that meets a link below the root fails, is refused naming the link, and leaves what lies
// outside as it was: a folder link on the way, a link at the name (dangling or not) for files, folders,
// attributes, times and deletion.
TEST_F(HostPlatformTest, LinksBelowTheRootAreNeverFollowed) {
  UseRoot();
  WriteFile("outside/x.txt", {'x'});
  std::filesystem::create_directory_symlink(Outside, Root + "/link");
  std::filesystem::create_symlink(Outside + "/x.txt", Root + "/file-link");
  std::filesystem::create_symlink(Outside + "/new.txt", Root + "/dangling");
  uint64_t fileTime = 0;
  struct Case {
    const char* what;
    std::function<bool()> call;  // true when the call failed as it must
    const char* met;
  };
  const Case cases[] = {
      {"file through a folder link", [] { return Written("link/new.txt", "n") == "not created"; }, "link"},
      {"file at a dangling link", [] { return Written("C:/../dangling", "n") == "not created"; }, "dangling"},
      {"file at a file link", [] { return Written("file-link", "n") == "not created"; }, "file-link"},
      {"folder through a link", [] { return !CreateFolder("link/sub"); }, "link"},
      {"folder at a link", [] { return !CreateFolder("link"); }, "link"},
      {"attributes read", [] { return GetFileAttributesAt("file-link") == NoAttributes; }, "file-link"},
      {"attributes set", [] { return !SetFileAttributesAt("file-link", AttributeReadOnly); }, "file-link"},
      {"attributes through a link", [] { return !SetFileAttributesAt("link/x.txt", AttributeReadOnly); }, "link"},
      {"time read", [&fileTime] { return ReadLastWriteTime("link/x.txt", &fileTime) == ExistingTime::Unopened; },
       "link"},
      {"deletion through a link", [] { return !DeleteFileAt("link/x.txt"); }, "link"},
  };
  for (const Case& c : cases) {
    Refusals.clear();
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(Refusals, std::vector<std::string>{Root + "/" + c.met + ": a symbolic link"}) << c.what;
  }
  EXPECT_FALSE(DeleteFileAt("file-link"));
  EXPECT_TRUE(std::filesystem::is_symlink(Root + "/file-link"));
  EXPECT_EQ(builder_test::FilesBelow(Outside), (std::vector<std::pair<std::string, Bytes>>{{"x.txt", {'x'}}}));
  EXPECT_EQ(std::filesystem::status(Outside + "/x.txt").permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::owner_write);
  EXPECT_EQ(host::RefusalCount(), 10u);
}

// A file in the way is unlinked before its replacement is made: its hard-linked twin outside keeps its bytes.
// A file that this run did not make is never deleted; one it made is.
TEST_F(HostPlatformTest, ReplacingBreaksAHardLinkAndOnlyThisRunsFilesAreDeleted) {
  UseRoot();
  WriteFile("outside/twin.txt", Bytes{'o', 'l', 'd'});
  ASSERT_EQ(link((Outside + "/twin.txt").c_str(), (Root + "/a.txt").c_str()), 0);
  EXPECT_EQ(Written("a.txt", "new"), "");
  EXPECT_EQ(Text(Root + "/a.txt"), "new");
  EXPECT_EQ(Text(Outside + "/twin.txt"), "old");
  WriteFile("root/there.txt", {'t'});
  EXPECT_FALSE(DeleteFileAt("there.txt"));
  EXPECT_TRUE(std::filesystem::exists(Root + "/there.txt"));
  EXPECT_TRUE(DeleteFileAt("a.txt"));
  EXPECT_FALSE(std::filesystem::exists(Root + "/a.txt"));
  EXPECT_TRUE(Refusals.empty());
}

// A FIFO or a socket at a path is refused by name at once: nothing opens it, so nothing waits on it.
TEST_F(HostPlatformTest, SpecialFilesAreRefusedWithoutWaiting) {
  UseRoot();
  ASSERT_EQ(mkfifo((Root + "/fifo").c_str(), 0644), 0);
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Root + "/sock";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const auto& [name, what] : {std::pair{"fifo", "a FIFO"}, std::pair{"sock", "a socket"}}) {
    Refusals.clear();
    uint64_t fileTime = 0;
    EXPECT_EQ(GetFileAttributesAt(name), NoAttributes);
    EXPECT_EQ(ReadLastWriteTime(name, &fileTime), ExistingTime::Unopened);
    EXPECT_FALSE(SetFileAttributesAt(name, AttributeNormal));
    EXPECT_EQ(Written(name, "x"), "not created");
    EXPECT_FALSE(CreateFolder(name));
    EXPECT_EQ(Refusals, std::vector<std::string>(5, Root + "/" + name + ": " + what)) << name;
  }
  close(server);
  // Without a root a path is the caller's own, a device too.
  host::SetOutputRoot("");
  EXPECT_EQ(Written("/dev/null", "x"), "");
  EXPECT_EQ(host::RefusalCount(), 10u);
}

// The installer's own path is not cut to the installer's 260 bytes: a longer one is given as a stand-in that
// opens the whole path.
TEST_F(HostPlatformTest, ALongModulePathStillOpensTheInstaller) {
  std::string folder = Folder.string();
  while (folder.size() < 300) folder += "/a-long-folder-name";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/setup.exe";
  builder_test::WriteFile(path, Bytes{'M', 'Z'});
  host::SetModulePath(path);
  char given[260];
  EXPECT_EQ(GetModulePath(nullptr, given, sizeof given), 259u);
  EXPECT_EQ(std::string(given, 4), ".../");
  EXPECT_EQ(std::string(given).substr(4), path.substr(path.size() - 255));
  const FileHandle file = OpenFileForReading(given);
  ASSERT_TRUE(IsOpenFile(file));
  char bytes[2];
  EXPECT_EQ(ReadFile(file, bytes, 2), 2);
  CloseReadFile(file);
  host::SetModulePath(Folder.string() + "/short.exe");
  EXPECT_EQ(GetModulePath(nullptr, given, sizeof given), Folder.string().size() + 10);
  EXPECT_FALSE(IsOpenFile(OpenFileForReading((std::string(".../") + "short.exe").c_str())));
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
