// Host calendar records: FILETIME values to and from the calendar as the Win32 calls do it, limits included.
#include "platform/host/file_time_units.h"
#include "platform/host/host_calendar.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t TicksPerMillisecond = 10000;
// FileTimeToSystemTime takes values below 2^63, SystemTimeToFileTime years from 1601 to 30827.
constexpr uint64_t FirstRefusedFileTime = 0x8000000000000000;
constexpr uint16_t FirstYear = 1601;
constexpr uint16_t LastYear = 30827;
constexpr uint16_t LastMillisecond = 999;

}  // namespace

bool FileTimeToCalendar(uint64_t fileTime, CalendarRecord* record) {
  if (fileTime >= FirstRefusedFileTime) return false;
  *record = os::CalendarOf(os::UnixSecondsOf(fileTime));
  record->wMilliseconds = static_cast<uint16_t>(os::FractionOf(fileTime) / TicksPerMillisecond);
  return true;
}

bool CalendarToFileTime(const CalendarRecord* record, uint64_t* fileTime) {
  if (record->wYear < FirstYear || record->wYear > LastYear || record->wMilliseconds > LastMillisecond) return false;
  const std::optional<int64_t> seconds = os::UnixSecondsOfCalendar(*record);
  if (!seconds) return false;
  // Every second from 1601 to 30827 has a FILETIME.
  *fileTime = *os::FileTimeOf(*seconds, record->wMilliseconds * TicksPerMillisecond);
  return true;
}
