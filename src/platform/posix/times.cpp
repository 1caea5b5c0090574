// Host file times and calendar records: FILETIME values from POSIX times, and the calendar as the Win32 calls do it.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/host_state.h"

// FILETIME counts 100-ns intervals from 1601-01-01, the first day of a 400-year Gregorian cycle: within it the
// first three centuries have 36524 days and the fourth 36525, each century's four-year groups have 1461 days but
// for a short last one, and each group's leap year comes last. So the last day of a longer span divides to an
// index one too far (4 centuries, 4 years), which is clamped back.

namespace {

constexpr uint64_t TicksPerSecond = 10000000;
constexpr uint64_t TicksPerMillisecond = 10000;
constexpr uint64_t SecondsPerDay = 86400;
constexpr int64_t SecondsFrom1601To1970 = 11644473600;
constexpr uint64_t DaysPer400Years = 146097;
constexpr uint64_t DaysPerCentury = 36524;
constexpr uint64_t DaysPer4Years = 1461;
// FileTimeToSystemTime takes values below 2^63, SystemTimeToFileTime years up to 30827.
constexpr uint64_t FirstRefusedFileTime = 0x8000000000000000;
constexpr uint16_t LastYear = 30827;

bool IsLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32_t MonthLength(uint32_t year, uint32_t month) {
  static constexpr uint8_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

timespec ToTimespec(uint64_t fileTime) {
  timespec value{};
  value.tv_sec = static_cast<time_t>(static_cast<int64_t>(fileTime / TicksPerSecond) - SecondsFrom1601To1970);
  value.tv_nsec = static_cast<long>(fileTime % TicksPerSecond * 100);
  return value;
}

// False for a time that no FILETIME can hold.
bool ToFileTime(const timespec& value, uint64_t* fileTime) {
  if (value.tv_sec < -SecondsFrom1601To1970) return false;
  const uint64_t seconds = static_cast<uint64_t>(value.tv_sec) + SecondsFrom1601To1970;
  if (seconds >= UINT64_MAX / TicksPerSecond) return false;
  *fileTime = seconds * TicksPerSecond + static_cast<uint64_t>(value.tv_nsec) / 100;
  return true;
}

}  // namespace

bool FileTimeToCalendar(uint64_t fileTime, CalendarRecord* record) {
  if (fileTime >= FirstRefusedFileTime) return false;
  const uint64_t seconds = fileTime / TicksPerSecond;
  uint64_t days = seconds / SecondsPerDay;
  const uint32_t second = static_cast<uint32_t>(seconds % SecondsPerDay);
  record->wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  const uint64_t cycles = days / DaysPer400Years;
  days %= DaysPer400Years;
  uint64_t centuries = days / DaysPerCentury;
  if (centuries == 4) centuries = 3;
  days -= centuries * DaysPerCentury;
  const uint64_t groups = days / DaysPer4Years;
  days %= DaysPer4Years;
  uint64_t years = days / 365;
  if (years == 4) years = 3;
  days -= years * 365;
  const uint32_t year = static_cast<uint32_t>(1601 + 400 * cycles + 100 * centuries + 4 * groups + years);
  uint32_t month = 1;
  while (days >= MonthLength(year, month)) days -= MonthLength(year, month++);
  record->wYear = static_cast<uint16_t>(year);
  record->wMonth = static_cast<uint16_t>(month);
  record->wDay = static_cast<uint16_t>(days + 1);
  record->wHour = static_cast<uint16_t>(second / 3600);
  record->wMinute = static_cast<uint16_t>(second % 3600 / 60);
  record->wSecond = static_cast<uint16_t>(second % 60);
  record->wMilliseconds = static_cast<uint16_t>(fileTime / TicksPerMillisecond % 1000);
  return true;
}

bool CalendarToFileTime(const CalendarRecord* record, uint64_t* fileTime) {
  const CalendarRecord& r = *record;
  if (r.wYear < 1601 || r.wYear > LastYear || r.wMonth < 1 || r.wMonth > 12 || r.wDay < 1 ||
      r.wDay > MonthLength(r.wYear, r.wMonth) || r.wHour > 23 || r.wMinute > 59 || r.wSecond > 59 ||
      r.wMilliseconds > 999)
    return false;
  const uint64_t years = r.wYear - 1601u;
  uint64_t days = years * 365 + years / 4 - years / 100 + years / 400;
  for (uint32_t month = 1; month < r.wMonth; ++month) days += MonthLength(r.wYear, month);
  days += r.wDay - 1u;
  const uint64_t seconds = days * SecondsPerDay + r.wHour * 3600u + r.wMinute * 60u + r.wSecond;
  *fileTime = seconds * TicksPerSecond + r.wMilliseconds * TicksPerMillisecond;
  return true;
}

ExistingTime ReadLastWriteTime(const char* path, uint64_t* fileTime) {
  const int fd = host::OpenOutputPathForReading(path);
  if (fd < 0) return ExistingTime::Unopened;
  ExistingTime result = ExistingTime::Unreadable;
  struct stat info {};
  if (fstat(fd, &info) == 0) {
    // CreateFileA cannot open a directory this way; the host must not either.
    if (S_ISDIR(info.st_mode))
      result = ExistingTime::Unopened;
    else if (ToFileTime(info.st_mtim, fileTime))
      result = ExistingTime::Read;
  }
  close(fd);
  return result;
}

// POSIX keeps no creation time, so only the other two are set and reported.
uint32_t SetOutputFileTimes(FileHandle file, uint64_t /*creation*/, uint64_t lastAccess, uint64_t lastWrite) {
  const timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
  if (futimens(host::ToDescriptor(file), times) != 0) return 0;
  return TimeLastAccess | TimeLastWrite;
}
