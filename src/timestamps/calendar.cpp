// Conversions between UnixSeconds and UTC calendar records, through the packed DOS date and time.
#include "timestamps/calendar.h"

// Why the stub has a calendar of its own, and why it looks like this: the stub takes a few string functions from
// the C runtime and none of its time functions (a 32-bit time_t ends in 2038, UnixSeconds in 2106), and it is a
// 32-bit program, where 64-bit division is a call into libgcc. So everything here is 32-bit unsigned arithmetic,
// wrapping as UnixSeconds itself wraps, over 1970 to 2106 only: a few fixed points and one table of month
// lengths are smaller code than a general era computation, and the loops they leave run a handful of times. The packed DOS date and time in the middle is the form the
// stub has always converted through; CalendarToUnix checks the round trip, so no caller sees what the packing
// masks or wraps. The host tools have their own calendar on std::chrono (platform/host/host_calendar.h).
//
// Day numbers count from 1970-01-01 (day 0). The search for a year jumps from fixed points: 1972-01-01 (day 730)
// and 2000-01-01 (day 10957) each begin four-year cycles of 1461 days, leap year first, which run unbroken to
// 2099 because 2000 is a leap year; 2100, which is not, is reached by its own fixed point (36525 days after
// 2000-01-01). Backwards, 1968-01-01 (day -731) is the cycle start in front of 1970.

namespace {

// A DosDateTime (year - 1980: 7 bits, month: 4, day: 5, hour: 5, minute: 6, second / 2: 5) with its companion:
// the year is the year field - YearsBefore1980 + 1980, so years 1970 to 1979 have a year field of 0.
struct DosStamp {
  uint32_t DosDateTime;
  uint16_t YearsBefore1980;
};

constexpr uint32_t SecondsPerDay = 86400;
constexpr uint32_t DaysPerCycle = 1461;
constexpr int32_t DayOf1968 = -731;
constexpr uint32_t DayOf1972 = 730;
constexpr uint32_t DayOf2000 = 10957;
constexpr uint32_t DaysFrom2000To2100 = 36525;

// A common year's months, then a leap year's.
constexpr uint8_t MonthLengths[24] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                                      31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
uint32_t YearLength(int32_t year) { return IsLeapYear(year) ? 366 : 365; }
const uint8_t* MonthRow(int32_t year) { return MonthLengths + (IsLeapYear(year) ? 12 : 0); }

uint32_t YearField(uint32_t dosDateTime) { return dosDateTime >> 25; }
uint32_t MonthField(uint32_t dosDateTime) { return (dosDateTime >> 21) & 0x0F; }
uint32_t DayField(uint32_t dosDateTime) { return (dosDateTime >> 16) & 0x1F; }
uint32_t HourField(uint32_t dosDateTime) { return (dosDateTime >> 11) & 0x1F; }
uint32_t MinuteField(uint32_t dosDateTime) { return (dosDateTime >> 5) & 0x3F; }
uint32_t HalfSecondField(uint32_t dosDateTime) { return dosDateTime & 0x1F; }

int32_t YearOf(DosStamp stamp) {
  return static_cast<int32_t>(YearField(stamp.DosDateTime)) - stamp.YearsBefore1980 + 1980;
}

// Fields are masked to their widths; the caller has checked or accepts what that does to them.
DosStamp Pack(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
  DosStamp stamp{0, 0};
  if (year >= 1980) {
    stamp.DosDateTime = ((year - 1980) & 0x7F) << 25;
  } else {
    stamp.YearsBefore1980 = static_cast<uint16_t>(1980 - year);
  }
  stamp.DosDateTime |= ((month & 0x0F) << 21) | ((day & 0x1F) << 16) | ((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) |
                       ((second / 2) & 0x1F);
  return stamp;
}

// Days from 1970-01-01 to 1 January of year (negative before 1970; meaningless before 1968).
int32_t DaysBeforeYear(int32_t year) {
  if (year >= 2100) {
    int32_t days = static_cast<int32_t>(DayOf2000 + DaysFrom2000To2100);
    for (int32_t y = 2100; y < year; ++y) days += static_cast<int32_t>(YearLength(y));
    return days;
  }
  const bool before2000 = year < 2000;
  const int32_t y = year - (before2000 ? 1968 : 2000);
  int32_t days = before2000 ? DayOf1968 : static_cast<int32_t>(DayOf2000);
  days += y / 4 * static_cast<int32_t>(DaysPerCycle);
  const int32_t rest = y % 4;
  if (rest > 0) days += 366 + (rest - 1) * 365;
  return days;
}

bool SameSecond(const CalendarRecord& a, const CalendarRecord& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// Every UnixSeconds value, the odd second lost.
DosStamp UnixToDos(uint32_t t) {
  const uint32_t day = t / SecondsPerDay;
  const uint32_t second = t % SecondsPerDay;
  int32_t year = 1970;
  uint32_t n = day;
  if (day >= DayOf2000) {
    year = 2000;
    n = day - DayOf2000;
  } else if (day >= DayOf1972) {
    year = 1972;
    n = day - DayOf1972;
  }
  if (year == 2000 && n >= DaysFrom2000To2100) {
    year = 2100;
    n -= DaysFrom2000To2100;
  } else if (year != 1970 && n > DaysPerCycle) {
    const uint32_t cycles = (n - 1) / DaysPerCycle;
    year += static_cast<int32_t>(4 * cycles);
    n -= DaysPerCycle * cycles;
  }
  while (n >= YearLength(year)) {
    n -= YearLength(year);
    ++year;
  }
  // n is below the year's length, so the walk stops in December at the latest.
  const uint8_t* lengths = MonthRow(year);
  uint32_t month = 0;
  while (month < 11 && n >= lengths[month]) n -= lengths[month++];
  return Pack(static_cast<uint32_t>(year), month + 1, n + 1, second / 3600, second % 3600 / 60, second % 60);
}

// Modulo 2^32 and always even. Wraps outside 1970..2106; a month field above 12 counts as the year's end.
uint32_t DosToUnix(uint32_t dosDateTime, uint16_t yearsBefore1980) {
  const int32_t year = YearOf(DosStamp{dosDateTime, yearsBefore1980});
  uint32_t days = static_cast<uint32_t>(DaysBeforeYear(year));
  const uint8_t* lengths = MonthRow(year);
  for (uint32_t month = 1; month < MonthField(dosDateTime) && month <= 12; ++month) days += lengths[month - 1];
  // Unsigned from here: the result is defined modulo 2^32.
  days += DayField(dosDateTime) - 1;
  return ((days * 24 + HourField(dosDateTime)) * 60 + MinuteField(dosDateTime)) * 60 +
         2 * HalfSecondField(dosDateTime);
}

// 0 = Sunday; 1970-01-01 was a Thursday.
uint32_t DayOfWeek(uint32_t t) { return (t / SecondsPerDay + 4) % 7; }

}  // namespace

bool UnixToCalendar(uint32_t t, CalendarRecord* record) {
  if (record == nullptr) return false;
  const DosStamp stamp = UnixToDos(t);
  record->wYear = static_cast<uint16_t>(YearOf(stamp));
  record->wMonth = static_cast<uint16_t>(MonthField(stamp.DosDateTime));
  record->wDayOfWeek = static_cast<uint16_t>(DayOfWeek(t));
  record->wDay = static_cast<uint16_t>(DayField(stamp.DosDateTime));
  record->wHour = static_cast<uint16_t>(HourField(stamp.DosDateTime));
  record->wMinute = static_cast<uint16_t>(MinuteField(stamp.DosDateTime));
  // The packed form keeps even seconds only; the odd one comes back from t itself.
  record->wSecond = static_cast<uint16_t>(2 * HalfSecondField(stamp.DosDateTime) + t % 2);
  record->wMilliseconds = 0;
  return true;
}

bool CalendarToUnix(const CalendarRecord* record, uint32_t* out) {
  if (record == nullptr || out == nullptr) return false;
  const DosStamp stamp =
      Pack(record->wYear, record->wMonth, record->wDay, record->wHour, record->wMinute, record->wSecond);
  const uint32_t t = DosToUnix(stamp.DosDateTime, stamp.YearsBefore1980) + record->wSecond % 2;
  // The packing masks the fields and the arithmetic wraps before 1970 and after 2106, so a record outside the
  // range, or with a field out of its range, yields some other time. Every second of the range names itself
  // back, so the record is taken exactly when t does.
  CalendarRecord named;
  UnixToCalendar(t, &named);
  if (!SameSecond(named, *record)) return false;
  *out = t;
  return true;
}
