// Conversions between UnixSeconds, the packed DOS date and time, and UTC calendar records.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// A DosDateTime (year - 1980: 7 bits, month: 4, day: 5, hour: 5, minute: 6, second / 2: 5) with its companion:
// the year is the year field - YearsBefore1980 + 1980, so years 1970 to 1979 have a year field of 0.
struct DosStamp {
  uint32_t DosDateTime;
  uint16_t YearsBefore1980;
};

// Every UnixSeconds value, the odd second lost.
DosStamp UnixToDos(uint32_t t);
// Modulo 2^32 and always even. Wraps outside 1970..2106; a month field above 12 counts as the year's end.
uint32_t DosToUnix(uint32_t dosDateTime, uint16_t yearsBefore1980);
// 0 = Sunday.
uint32_t DayOfWeek(uint32_t t);
// Fills all eight fields (milliseconds 0); false only when record is null.
bool UnixToCalendar(uint32_t t, CalendarRecord* record);
// Reads year to second (not the day of the week or the milliseconds). False, leaving out alone, when either
// pointer is null or the record names no valid second from 1970-01-01 00:00:00 to 2106-02-07 06:28:15.
bool CalendarToUnix(const CalendarRecord* record, uint32_t* out);
