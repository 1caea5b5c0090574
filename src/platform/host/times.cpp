// Host calendar records: FILETIME values to and from the calendar as the Win32 calls do it.
#include "platform/platform.h"

// FILETIME counts 100-ns intervals from 1601-01-01, the first day of a 400-year Gregorian cycle: within it the
// first three centuries have 36524 days and the fourth 36525, each century's four-year groups have 1461 days but
// for a short last one, and each group's leap year comes last. So the last day of a longer span divides to an
// index one too far (4 centuries, 4 years), which is clamped back.

namespace {

constexpr uint64_t TicksPerMillisecond = 10000;
constexpr uint64_t SecondsPerDay = 86400;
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

}  // namespace

bool FileTimeToCalendar(uint64_t fileTime, CalendarRecord* record) {
  if (fileTime >= FirstRefusedFileTime) return false;
  const uint64_t seconds = fileTime / FileTimeTicksPerSecond;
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
  *fileTime = seconds * FileTimeTicksPerSecond + r.wMilliseconds * TicksPerMillisecond;
  return true;
}
