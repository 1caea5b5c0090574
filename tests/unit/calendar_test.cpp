// UnixSeconds to calendar records and back, over the whole range and outside it.
#include <gtest/gtest.h>

#include <iterator>

#include "date_counter.h"
#include "timestamps/calendar.h"

namespace {

struct Moment {
  uint16_t year, month, day, hour, minute, second;
};

CalendarRecord RecordOf(Moment m, uint16_t dayOfWeek = 0, uint16_t milliseconds = 0) {
  return CalendarRecord{m.year, m.month, dayOfWeek, m.day, m.hour, m.minute, m.second, milliseconds};
}

void ExpectMoment(const CalendarRecord& r, Moment m) {
  EXPECT_EQ(r.wYear, m.year);
  EXPECT_EQ(r.wMonth, m.month);
  EXPECT_EQ(r.wDay, m.day);
  EXPECT_EQ(r.wHour, m.hour);
  EXPECT_EQ(r.wMinute, m.minute);
  EXPECT_EQ(r.wSecond, m.second);
}

struct KnownTime {
  uint32_t t;
  Moment moment;
  uint16_t dayOfWeek;
};

// Expected values from an independent calendar: each end of the range, the years before 1980 (which the packed
// DOS year cannot hold), leap days and the century year 2100, which is none; odd seconds come through both ways.
const KnownTime KnownTimes[] = {
    {0u, {1970, 1, 1, 0, 0, 0}, 4},
    {1u, {1970, 1, 1, 0, 0, 1}, 4},
    {31535999u, {1970, 12, 31, 23, 59, 59}, 4},
    {31536000u, {1971, 1, 1, 0, 0, 0}, 5},
    {63071999u, {1971, 12, 31, 23, 59, 59}, 5},
    {63072000u, {1972, 1, 1, 0, 0, 0}, 6},
    {315532799u, {1979, 12, 31, 23, 59, 59}, 1},
    {315532800u, {1980, 1, 1, 0, 0, 0}, 2},
    {946684799u, {1999, 12, 31, 23, 59, 59}, 5},
    {951782400u, {2000, 2, 29, 0, 0, 0}, 2},
    {4107542399u, {2100, 2, 28, 23, 59, 59}, 0},
    {4107542400u, {2100, 3, 1, 0, 0, 0}, 1},
    {4133980799u, {2100, 12, 31, 23, 59, 59}, 5},
    {4133980800u, {2101, 1, 1, 0, 0, 0}, 6},
    {4294967295u, {2106, 2, 7, 6, 28, 15}, 0},
};

TEST(CalendarTest, KnownTimesBothWays) {
  for (const KnownTime& k : KnownTimes) {
    SCOPED_TRACE(k.t);
    CalendarRecord record{};
    ASSERT_TRUE(UnixToCalendar(k.t, &record));
    ExpectMoment(record, k.moment);
    EXPECT_EQ(record.wDayOfWeek, k.dayOfWeek);
    EXPECT_EQ(record.wMilliseconds, 0);

    // The day of the week and the milliseconds are not read.
    const CalendarRecord given = RecordOf(k.moment, 9, 999);
    uint32_t back = 0;
    ASSERT_TRUE(CalendarToUnix(&given, &back));
    EXPECT_EQ(back, k.t);
  }
}

// The date comes from t / 86400 alone and the time of day from t % 86400 alone, so every value of the range is
// covered by every day (its first and last second and one that moves through the day) together with every
// second of a day, swept in full on the first and on the last, partial, day.
TEST(CalendarTest, EveryUnixSecondNamesItsOwnCalendarSecondAndBack) {
  constexpr uint32_t LastDay = 0xFFFFFFFFu / 86400;
  DateCounter date{1970, 1, 1};
  for (uint32_t d = 0; d <= LastDay; ++d, date.Advance()) {
    const uint32_t start = d * 86400;
    const uint32_t secondsInDay = d == LastDay ? 0xFFFFFFFFu - start + 1 : 86400;
    const bool sweep = d == 0 || d == LastDay;
    const uint32_t probes[] = {0, 1, secondsInDay - 2, secondsInDay - 1, d * 7919 % secondsInDay};
    const uint32_t count = sweep ? secondsInDay : std::size(probes);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t s = sweep ? i : probes[i];
      const uint32_t t = start + s;
      CalendarRecord record{};
      UnixToCalendar(t, &record);
      uint32_t back = 0;
      const bool converted = CalendarToUnix(&record, &back);
      if (record.wYear != date.year || record.wMonth != date.month || record.wDay != date.day ||
          record.wHour > 23 || record.wMinute > 59 || record.wSecond > 59 ||
          record.wHour * 3600u + record.wMinute * 60u + record.wSecond != s ||
          record.wDayOfWeek != (d + 4) % 7 || !converted || back != t) {
        FAIL() << "t " << t << " gave " << record.wYear << "-" << record.wMonth << "-" << record.wDay << " "
               << record.wHour << ":" << record.wMinute << ":" << record.wSecond << " day " << record.wDayOfWeek
               << ", back " << back << (converted ? "" : " (refused)") << "; expected " << date.year << "-"
               << date.month << "-" << date.day;
      }
    }
  }
  EXPECT_EQ(date.year, 2106);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 8);
}

TEST(CalendarTest, RecordsThatNameNoSecondOfTheRangeAreRefused) {
  const Moment refused[] = {
      {1969, 12, 31, 23, 59, 59},  // the arithmetic alone wraps 1968 and 1969 to the end of the range
      {1968, 1, 1, 0, 0, 0},
      {1967, 6, 15, 12, 0, 0},
      {1601, 1, 1, 0, 0, 0},
      {2106, 2, 7, 6, 28, 16},
      {2107, 1, 1, 0, 0, 0},
      {2108, 1, 1, 0, 0, 0},  // the 7-bit year field wraps to 1980
      {2110, 3, 4, 5, 6, 7},
      {30827, 12, 31, 23, 59, 59},
      {65535, 1, 1, 0, 0, 0},
      {2000, 0, 1, 0, 0, 0},
      {2000, 13, 1, 0, 0, 0},  // 13 to 15 fit the packed month: no month length past December may be read
      {2000, 14, 1, 0, 0, 0},
      {2000, 15, 31, 23, 59, 59},
      {2000, 1, 0, 0, 0, 0},
      {2000, 1, 32, 0, 0, 0},
      // Wider than the packed fields: these would read as month 0, day 1, hour 0, minute 0 and second 0.
      {2000, 16, 1, 0, 0, 0},
      {2000, 1, 33, 0, 0, 0},
      {2000, 1, 1, 32, 0, 0},
      {2000, 1, 1, 0, 64, 0},
      {2000, 1, 1, 0, 0, 64},
      {2001, 2, 29, 0, 0, 0},
      {2100, 2, 29, 0, 0, 0},
      {2000, 4, 31, 0, 0, 0},
      {2000, 1, 1, 24, 0, 0},
      {2000, 1, 1, 0, 60, 0},
      {2000, 1, 1, 0, 0, 60},
  };
  for (const Moment& m : refused) {
    SCOPED_TRACE(testing::Message() << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":" << m.minute
                                    << ":" << m.second);
    const CalendarRecord record = RecordOf(m);
    uint32_t out = 0x5A5A5A5A;
    EXPECT_FALSE(CalendarToUnix(&record, &out));
    EXPECT_EQ(out, 0x5A5A5A5Au);
  }
  const CalendarRecord valid = RecordOf({2000, 1, 1, 0, 0, 0});
  uint32_t out = 0;
  EXPECT_FALSE(CalendarToUnix(nullptr, &out));
  EXPECT_FALSE(CalendarToUnix(&valid, nullptr));
  EXPECT_FALSE(UnixToCalendar(0, nullptr));
}

}  // namespace
