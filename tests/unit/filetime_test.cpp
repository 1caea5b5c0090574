// File times to UnixSeconds and back through calendar records, and the time of an existing file.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "test_support.h"
#include "timestamps/filetime.h"

namespace {

uint64_t FileTimeOfUnix(int64_t seconds) {
  return (static_cast<uint64_t>(seconds) + FileTimeSecondsBefore1970) * FileTimeTicksPerSecond;
}

// Every day of the range, its first and last second and one that moves through the day.
TEST(FileTimeTest, EveryDayOfTheRangeConvertsBothWays) {
  constexpr uint32_t LastDay = 0xFFFFFFFFu / 86400;
  for (uint32_t d = 0; d <= LastDay; ++d) {
    const uint32_t start = d * 86400;
    const uint32_t secondsInDay = d == LastDay ? 0xFFFFFFFFu - start + 1 : 86400;
    for (uint32_t s : {0u, secondsInDay - 1, d * 7919 % secondsInDay}) {
      const uint32_t t = start + s;
      uint64_t fileTime = 0;
      uint32_t back = 0;
      // The fraction of a second is dropped on the way back.
      if (!UnixToFileTime(t, &fileTime) || fileTime != FileTimeOfUnix(t) ||
          !FileTimeToUnix(fileTime + FileTimeTicksPerSecond - 1, &back) || back != t)
        FAIL() << "t " << t << " gave " << fileTime << " and back " << back;
    }
  }
}

TEST(FileTimeTest, TimesOutsideTheRangeAreRefusedAndLeaveTheValueAlone) {
  const uint64_t refused[] = {
      FileTimeOfUnix(0) - 1,            // 1969-12-31 23:59:59.9999999
      FileTimeOfUnix(-63158400),        // 1968-01-01
      0,                                // 1601-01-01
      FileTimeOfUnix(4294967296),       // 2106-02-07 06:28:16
      FileTimeOfUnix(4354819200),       // 2108-01-01, where the packed year would wrap to 1980
      0x7FFFFFFFFFFFFFFF,               // the last time the platform takes, in 30828
      0x8000000000000000, ~0ull,        // values the platform refuses
  };
  for (uint64_t fileTime : refused) {
    SCOPED_TRACE(fileTime);
    uint32_t out = 0x5A5A5A5A;
    EXPECT_FALSE(FileTimeToUnix(fileTime, &out));
    EXPECT_EQ(out, 0x5A5A5A5Au);
  }
  EXPECT_FALSE(FileTimeToUnix(FileTimeOfUnix(1000), nullptr));
  EXPECT_FALSE(UnixToFileTime(1000, nullptr));
}

// A file at path whose last write time is seconds and nanoseconds from the Unix epoch.
void WriteFileAt(const std::string& path, int64_t seconds, long nanoseconds) {
  std::ofstream(path) << 'x';
  const timespec times[2] = {{0, 0}, {seconds, nanoseconds}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

using ExistingFileTimeTest = CoreTest;

TEST_F(ExistingFileTimeTest, LastWriteTimeClampedToTheRange) {
  struct Case {
    int64_t seconds;
    long nanoseconds;
    uint32_t expected;
  };
  const Case cases[] = {
      {1234567891, 999999999, 1234567891},
      {0, 0, 0},
      {4294967295, 999999999, 0xFFFFFFFF},
      // Earlier than 1970 is older than any entry; later than 2106 newer than any.
      {-1, 999999999, 0},
      {-63158400, 0, 0},
      {-2147483648, 0, 0},
      {4294967296, 0, 0xFFFFFFFF},
      {4354819200, 0, 0xFFFFFFFF},
      {7258118400, 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const std::string path = (Folder / "existing.txt").string();
    WriteFileAt(path, c.seconds, c.nanoseconds);
    EXPECT_EQ(ExistingFileTime(path.c_str()), c.expected);
  }
}

TEST_F(ExistingFileTimeTest, WhatCannotBeOpenedOrReadCountsAsTheLatestTime) {
  EXPECT_EQ(ExistingFileTime((Folder / "missing.txt").string().c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(ExistingFileTime(Folder.string().c_str()), 0xFFFFFFFFu);
  // A time before 1601 is no FILETIME; only a file system with such times (tmpfs) can show it.
  const std::filesystem::path shm = "/dev/shm";
  if (!std::filesystem::is_directory(shm)) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const std::filesystem::path folder = shm / Folder.filename();
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "old.txt").string();
  WriteFileAt(path, -14831769600, 0);  // 1500-01-01
  struct stat info {};
  const bool kept = stat(path.c_str(), &info) == 0 && info.st_mtim.tv_sec == -14831769600;
  const uint32_t existing = ExistingFileTime(path.c_str());
  std::filesystem::remove_all(folder);
  if (!kept) GTEST_SKIP() << "/dev/shm does not keep a time before 1601";
  EXPECT_EQ(existing, 0xFFFFFFFFu);
}

}  // namespace
