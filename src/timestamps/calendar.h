// Conversions between UnixSeconds and UTC calendar records, through the packed DOS date and time.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// Fills all eight fields (milliseconds 0, day of the week 0 = Sunday); false only when record is null.
bool UnixToCalendar(uint32_t t, CalendarRecord* record);
// Reads year to second (not the day of the week or the milliseconds). False, leaving out alone, when either
// pointer is null or the record names no valid second from 1970-01-01 00:00:00 to 2106-02-07 06:28:15.
bool CalendarToUnix(const CalendarRecord* record, uint32_t* out);
