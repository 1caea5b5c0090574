// UnixSeconds to packed DOS times and calendar records and back, over the whole range and outside it.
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
  uint32_t dosDateTime;
  uint16_t yearsBefore1980;
};

// Expected values from an independent calendar; the odd seconds show only in the calendar record.
const KnownTime KnownTimes[] = {
    {0u, {1970, 1, 1, 0, 0, 0}, 4, 0x00210000, 10},
    {1u, {1970, 1, 1, 0, 0, 1}, 4, 0x00210000, 10},
    {31535999u, {1970, 12, 31, 23, 59, 59}, 4, 0x019FBF7D, 10},
    {31536000u, {1971, 1, 1, 0, 0, 0}, 5, 0x00210000, 9},
    {63071999u, {1971, 12, 31, 23, 59, 59}, 5, 0x019FBF7D, 9},
    {63072000u, {1972, 1, 1, 0, 0, 0}, 6, 0x00210000, 8},
    {315532800u, {1980, 1, 1, 0, 0, 0}, 2, 0x00210000, 0},
    {946684799u, {1999, 12, 31, 23, 59, 59}, 5, 0x279FBF7D, 0},
    {951782400u, {2000, 2, 29, 0, 0, 0}, 2, 0x285D0000, 0},
    {4107542399u, {2100, 2, 28, 23, 59, 59}, 0, 0xF05CBF7D, 0},
    {4107542400u, {2100, 3, 1, 0, 0, 0}, 1, 0xF0610000, 0},
    {4133980799u, {2100, 12, 31, 23, 59, 59}, 5, 0xF19FBF7D, 0},
    {4133980800u, {2101, 1, 1, 0, 0, 0}, 6, 0xF2210000, 0},
    {4294967295u, {2106, 2, 7, 6, 28, 15}, 0, 0xFC473387, 0},
};

TEST(CalendarTest, KnownTimesInEveryForm) {
  for (const KnownTime& k : KnownTimes) {
    SCOPED_TRACE(k.t);
    const DosStamp dos = UnixToDos(k.t);
    EXPECT_EQ(dos.DosDateTime, k.dosDateTime);
    EXPECT_EQ(dos.YearsBefore1980, k.yearsBefore1980);
    // The packed form alone loses the odd second.
    EXPECT_EQ(DosToUnix(dos.DosDateTime, dos.YearsBefore1980), k.t & ~1u);
    EXPECT_EQ(DayOfWeek(k.t), k.dayOfWeek);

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
      const DosStamp dos = UnixToDos(t);
      if (record.wYear != date.year || record.wMonth != date.month || record.wDay != date.day ||
          record.wHour > 23 || record.wMinute > 59 || record.wSecond > 59 ||
          record.wHour * 3600u + record.wMinute * 60u + record.wSecond != s ||
          record.wDayOfWeek != (d + 4) % 7 || !converted || back != t ||
          DosToUnix(dos.DosDateTime, dos.YearsBefore1980) != (t & ~1u)) {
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
      {2000, 0, 1, 0, 0, 0},
      {2000, 13, 1, 0, 0, 0},
      {2000, 1, 0, 0, 0, 0},
      {2000, 1, 32, 0, 0, 0},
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

TEST(CalendarTest, PackedArithmeticStaysModulo2To32AndInBounds) {
  // 1969-12-31 23:59:58: two seconds before the start, as an unsigned value.
  EXPECT_EQ(DosToUnix(0x019FBF7D, 11), 0xFFFFFFFEu);
  // 1968-01-01 00:00:00 lies 731 days before it.
  EXPECT_EQ(DosToUnix(0x00210000, 12), static_cast<uint32_t>(-731 * 86400));
  // Month fields 13 to 15 name no month: they count as the end of the year, and no month length past December
  // is read.
  for (uint32_t month : {13u, 14u, 15u}) EXPECT_EQ(DosToUnix(month << 21 | 1 << 16, 0), 347155200u);  // 1981-01-01
}

}  // namespace
