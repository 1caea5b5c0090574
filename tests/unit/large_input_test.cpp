// mksfx build on a file of 4 GiB - 1 bytes, the most an entry holds: accepted when it compresses small, in memory
// that does not grow with it, and the installer tests whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "builder_fixtures.h"

namespace {

struct ChildRun {
  int Status = -1;
  long PeakKilobytes = 0;
};

// Runs the built mksfx with arguments, its output thrown away; returns its status and its peak resident size.
ChildRun RunMksfx(const std::vector<std::string>& arguments) {
  const std::string program = std::string(SFX_BUILD_DIR) + "/mksfx";
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    run.Status = WEXITSTATUS(status);
    run.PeakKilobytes = usage.ru_maxrss;
  }
  return run;
}

TEST(LargeInput, FileOfFourGibibytesLessOneGoesInWithBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "gigabytes take minutes under the sanitizers";
#endif
  builder_test::TempFolder folder;
  // Zeros without writing them: a sparse file. Before, the builder held it whole and refused it as an installer
  // of 4 GiB.
  const std::string input = folder.Path("zeros.bin");
  const int file = open(input.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, 0xFFFFFFFF), 0);
  close(file);
  builder_test::WriteFile(folder.Path("stub.exe"), builder_test::FakeStub(2048, 0x90));

  const std::string installer = folder.Path("setup.exe");
  const ChildRun built = RunMksfx({"build", "-o", installer, "--stub", folder.Path("stub.exe"), "--level", "fast",
                              "--threads", "2", input});
  ASSERT_EQ(built.Status, 0);
  EXPECT_LT(std::filesystem::file_size(installer), 100000u);
  EXPECT_LT(built.PeakKilobytes, 512 * 1024) << "kilobytes at the peak";
  EXPECT_EQ(RunMksfx({"test", installer}).Status, 0);
}

}  // namespace
