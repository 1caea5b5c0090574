// The host's one calendar, on std::chrono: UTC calendar records to and from Unix seconds.
#include "platform/host/host_calendar.h"

#include <chrono>

namespace os {

namespace {

using namespace std::chrono;

// The FILETIME epoch that the stub and the host count with, checked against this calendar.
static_assert(sys_days{year{1970} / January / 1} - sys_days{year{1601} / January / 1} ==
              seconds{FileTimeSecondsBefore1970});

}  // namespace

CalendarRecord CalendarOf(int64_t unixSeconds) {
  const sys_seconds time{seconds{unixSeconds}};
  const sys_days date = floor<days>(time);
  const year_month_day ymd{date};
  const hh_mm_ss clock{time - date};
  return CalendarRecord{static_cast<uint16_t>(static_cast<int>(ymd.year())),
                        static_cast<uint16_t>(static_cast<unsigned>(ymd.month())),
                        static_cast<uint16_t>(weekday{date}.c_encoding()),
                        static_cast<uint16_t>(static_cast<unsigned>(ymd.day())),
                        static_cast<uint16_t>(clock.hours().count()),
                        static_cast<uint16_t>(clock.minutes().count()),
                        static_cast<uint16_t>(clock.seconds().count()),
                        0};
}

std::optional<int64_t> UnixSecondsOfCalendar(const CalendarRecord& record) {
  // year, month and day keep only 16 or 8 bits of what they are given: look at the fields before they do.
  if (record.wYear == 0 || record.wYear > 32767 || record.wMonth > 12 || record.wDay > 31 || record.wHour > 23 ||
      record.wMinute > 59 || record.wSecond > 59)
    return std::nullopt;
  const year_month_day date{year{record.wYear}, month{record.wMonth}, day{record.wDay}};
  if (!date.ok()) return std::nullopt;
  const sys_seconds time = sys_days{date} + hours{record.wHour} + minutes{record.wMinute} + seconds{record.wSecond};
  return time.time_since_epoch().count();
}

}  // namespace os
