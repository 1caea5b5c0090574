// File times and calendar records through FileTimeToSystemTime, SystemTimeToFileTime, GetFileTime and SetFileTime.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

// The calendar record is declared with SYSTEMTIME's fields in SYSTEMTIME's order.
static_assert(sizeof(SYSTEMTIME) == sizeof(CalendarRecord));
static_assert(offsetof(SYSTEMTIME, wDayOfWeek) == offsetof(CalendarRecord, wDayOfWeek));
static_assert(offsetof(SYSTEMTIME, wMilliseconds) == offsetof(CalendarRecord, wMilliseconds));

static FILETIME ToFiletime(uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

static uint64_t FromFiletime(const FILETIME& time) {
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

bool FileTimeToCalendar(uint64_t fileTime, CalendarRecord* record) {
  const FILETIME time = ToFiletime(fileTime);
  SYSTEMTIME calendar;
  if (!FileTimeToSystemTime(&time, &calendar)) return false;
  std::memcpy(record, &calendar, sizeof calendar);
  return true;
}

bool CalendarToFileTime(const CalendarRecord* record, uint64_t* fileTime) {
  SYSTEMTIME calendar;
  std::memcpy(&calendar, record, sizeof calendar);
  FILETIME time;
  if (!SystemTimeToFileTime(&calendar, &time)) return false;
  *fileTime = FromFiletime(time);
  return true;
}

ExistingTime ReadLastWriteTime(const char* path, uint64_t* fileTime) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ExistingTime::Unopened;
  FILETIME lastWrite;
  const BOOL read = GetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  if (!read) return ExistingTime::Unreadable;
  *fileTime = FromFiletime(lastWrite);
  return ExistingTime::Read;
}

uint32_t SetOutputFileTimes(FileHandle file, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite) {
  const FILETIME times[3] = {ToFiletime(creation), ToFiletime(lastAccess), ToFiletime(lastWrite)};
  if (!SetFileTime(reinterpret_cast<HANDLE>(file), &times[0], &times[1], &times[2])) return 0;
  return TimeCreation | TimeLastAccess | TimeLastWrite;
}
