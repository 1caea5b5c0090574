// The host's file times and calendar records: the Win32 calls' results and refusals, and POSIX file times.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "date_counter.h"
#include "platform/host/host_calendar.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

constexpr uint64_t TicksPerDay = 86400 * FileTimeTicksPerSecond;

struct FileTimeCase {
  uint64_t fileTime;
  CalendarRecord record;
};

TEST(HostTimesTest, FileTimesToCalendarRecordsAndBack) {
  const FileTimeCase cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {UnixEpochFileTime, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125963012967890000, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {9223149887999990000u, {30827, 12, 5, 31, 23, 59, 59, 999}},
      {0x7FFFFFFFFFFFFFFF, {30828, 9, 4, 14, 2, 48, 5, 477}},
  };
  for (const FileTimeCase& c : cases) {
    SCOPED_TRACE(c.fileTime);
    CalendarRecord record{};
    ASSERT_TRUE(FileTimeToCalendar(c.fileTime, &record));
    EXPECT_EQ(std::memcmp(&record, &c.record, sizeof record), 0)
        << record.wYear << "-" << record.wMonth << "-" << record.wDay << " " << record.wHour << ":" << record.wMinute
        << ":" << record.wSecond << "." << record.wMilliseconds << " day " << record.wDayOfWeek;
    uint64_t back = 0;
    // The day of the week is not read.
    CalendarRecord given = c.record;
    given.wDayOfWeek = 7;
    if (c.record.wYear <= 30827) {
      ASSERT_TRUE(CalendarToFileTime(&given, &back));
      EXPECT_EQ(back, c.fileTime);
    } else {
      EXPECT_FALSE(CalendarToFileTime(&given, &back));
    }
  }
  // Parts of a millisecond are dropped.
  CalendarRecord record{};
  ASSERT_TRUE(FileTimeToCalendar(125963012967899999, &record));
  EXPECT_EQ(record.wSecond, 56);
  EXPECT_EQ(record.wMilliseconds, 789);
  EXPECT_FALSE(FileTimeToCalendar(0x8000000000000000, &record));
  EXPECT_FALSE(FileTimeToCalendar(~0ull, &record));
}

// Every day from 1601 to 2500: three century years that are not leap years, two that are, and their neighbours.
TEST(HostTimesTest, EveryDayOfNineCenturiesMatchesTheGregorianCalendar) {
  DateCounter date{1601, 1, 1};
  for (uint64_t day = 0; date.year <= 2500; ++day, date.Advance()) {
    const uint64_t fileTime = day * TicksPerDay + (day % 86400) * FileTimeTicksPerSecond;
    CalendarRecord record{};
    uint64_t back = 0;
    if (!FileTimeToCalendar(fileTime, &record) || record.wYear != date.year || record.wMonth != date.month ||
        record.wDay != date.day || record.wDayOfWeek != (day + 1) % 7 ||
        record.wHour * 3600u + record.wMinute * 60u + record.wSecond != day % 86400 ||
        !CalendarToFileTime(&record, &back) || back != fileTime) {
      FAIL() << "day " << day << " gave " << record.wYear << "-" << record.wMonth << "-" << record.wDay
             << ", expected " << date.year << "-" << date.month << "-" << date.day;
    }
  }
}

TEST(HostTimesTest, CalendarRecordsTheSystemRefuses) {
  const CalendarRecord refused[] = {
      {1600, 12, 0, 31, 23, 59, 59, 999}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2000, 0, 0, 1, 0, 0, 0, 0},
      {2000, 13, 0, 1, 0, 0, 0, 0},       {2000, 1, 0, 0, 0, 0, 0, 0},  {2000, 1, 0, 32, 0, 0, 0, 0},
      {2100, 2, 0, 29, 0, 0, 0, 0},       {2001, 4, 0, 31, 0, 0, 0, 0}, {2000, 1, 0, 1, 24, 0, 0, 0},
      {2000, 1, 0, 1, 0, 60, 0, 0},       {2000, 1, 0, 1, 0, 0, 60, 0}, {2000, 1, 0, 1, 0, 0, 0, 1000},
      // A month or day of 257 would read as 1 if only its low byte counted.
      {2000, 257, 0, 1, 0, 0, 0, 0},      {2000, 1, 0, 257, 0, 0, 0, 0},
  };
  for (const CalendarRecord& r : refused) {
    SCOPED_TRACE(testing::Message() << r.wYear << "-" << r.wMonth << "-" << r.wDay << " " << r.wHour << ":"
                                    << r.wMinute << ":" << r.wSecond << "." << r.wMilliseconds);
    uint64_t fileTime = 0;
    EXPECT_FALSE(CalendarToFileTime(&r, &fileTime));
  }
}

// The calendar under the Win32 calls, also used by the builder: every field is checked whole, years to 32767.
TEST(HostCalendarTest, RecordsAreCheckedWholeAndTheYearsRunFromOneTo32767) {
  const struct {
    CalendarRecord Record;
    std::optional<int64_t> Seconds;
  } cases[] = {
      {{1970, 1, 0, 1, 0, 0, 0, 0}, 0},
      {{2106, 2, 0, 7, 6, 28, 15, 0}, 4294967295},
      {{1, 1, 0, 1, 0, 0, 0, 0}, -62135596800},
      {{32767, 12, 0, 31, 23, 59, 59, 0}, 971890963199},
      {{0, 1, 0, 1, 0, 0, 0, 0}, std::nullopt},
      {{32768, 1, 0, 1, 0, 0, 0, 0}, std::nullopt},
      {{65535, 1, 0, 1, 0, 0, 0, 0}, std::nullopt},  // -1 if it were kept in 16 signed bits
      {{2000, 257, 0, 1, 0, 0, 0, 0}, std::nullopt},
      {{2000, 1, 0, 257, 0, 0, 0, 0}, std::nullopt},
      {{2000, 1, 0, 1, 0, 0, 60, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Record.wYear);
    EXPECT_EQ(os::UnixSecondsOfCalendar(c.Record), c.Seconds);
    if (!c.Seconds) continue;
    // And back, with the day of the week: 1970-01-01 was a Thursday.
    CalendarRecord expected = c.Record;
    expected.wDayOfWeek = static_cast<uint16_t>(((*c.Seconds / 86400 % 7 + 7) % 7 + 4) % 7);
    const CalendarRecord back = os::CalendarOf(*c.Seconds);
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0) << back.wYear << "-" << back.wMonth << "-" << back.wDay;
  }
}

class HostFileTimesTest : public CoreTest {};

TEST_F(HostFileTimesTest, OutputFileGetsAccessAndWriteTimesButNoCreationTime) {
  const std::string path = (Folder / "out.bin").string();
  const FileHandle file = CreateOutputFile(path.c_str());
  ASSERT_TRUE(IsOpenFile(file));
  // 1960, before the Unix epoch, and 2200, after the UnixSeconds range: the system itself takes both.
  const uint64_t access = 113288544001234567;
  const uint64_t write = 189025920007654321;
  EXPECT_EQ(SetOutputFileTimes(file, 0, access, write), TimeLastAccess | TimeLastWrite);
  ASSERT_TRUE(CloseOutputFile(file));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_atim.tv_sec, static_cast<int64_t>((access / FileTimeTicksPerSecond) - FileTimeSecondsBefore1970));
  EXPECT_EQ(info.st_atim.tv_nsec, 123456700);
  EXPECT_EQ(info.st_mtim.tv_sec, static_cast<int64_t>((write / FileTimeTicksPerSecond) - FileTimeSecondsBefore1970));
  EXPECT_EQ(info.st_mtim.tv_nsec, 765432100);
  uint64_t read = 0;
  ASSERT_EQ(ReadLastWriteTime(path.c_str(), &read), ExistingTime::Read);
  EXPECT_EQ(read, write);
}

TEST_F(HostFileTimesTest, MissingFilesAndDirectoriesCannotBeOpenedForTheirTime) {
  uint64_t fileTime = 42;
  EXPECT_EQ(ReadLastWriteTime((Folder / "missing").string().c_str(), &fileTime), ExistingTime::Unopened);
  EXPECT_EQ(ReadLastWriteTime(Folder.string().c_str(), &fileTime), ExistingTime::Unopened);
  EXPECT_EQ(fileTime, 42u);
}

}  // namespace
