// Conversions between the platform's file times and UnixSeconds, and the time of an existing file.
#include "timestamps/filetime.h"

#include "platform/platform.h"
#include "timestamps/calendar.h"

namespace {
constexpr uint32_t LatestTime = 0xFFFFFFFF;
}  // namespace

bool FileTimeToUnix(uint64_t fileTime, uint32_t* out) {
  CalendarRecord record;
  if (out == nullptr || !FileTimeToCalendar(fileTime, &record)) return false;
  return CalendarToUnix(&record, out);
}

bool UnixToFileTime(uint32_t t, uint64_t* fileTime) {
  CalendarRecord record;
  if (fileTime == nullptr) return false;
  UnixToCalendar(t, &record);
  return CalendarToFileTime(&record, fileTime);
}

uint32_t ExistingFileTime(const char* path) {
  uint64_t fileTime = 0;
  // A time that cannot be read counts as the latest, as for a file that cannot be opened: the "not older" test
  // then keeps the file rather than replace it on a guess.
  if (ReadLastWriteTime(path, &fileTime) != ExistingTime::Read) return LatestTime;
  uint32_t t = 0;
  if (FileTimeToUnix(fileTime, &t)) return t;
  // Every FILETIME from 1970 to 2106 converts, so a refused one lies outside: clamp it to the nearer end, so that
  // an old file still compares as older and a far-future one as newer.
  return fileTime < UnixEpochFileTime ? 0 : LatestTime;
}
