// The host's one calendar, on std::chrono: UTC calendar records to and from Unix seconds.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace os {

// The date and time of a second of the years 1 to 32767, every field filled (milliseconds 0).
CalendarRecord CalendarOf(int64_t unixSeconds);
// The second that a record names from its year to its second (its day of the week and milliseconds are not read);
// nothing when a field lies outside its range, a day outside its month included, or the year outside 1 to 32767.
std::optional<int64_t> UnixSecondsOfCalendar(const CalendarRecord& record);

}  // namespace os
