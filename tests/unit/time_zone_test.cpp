// The shift of archive times by the whole hours of the TZ environment variable.
#include "test_support.h"
#include "timestamps/time_zone.h"

namespace {

using TimeZoneTest = CoreTest;

TEST_F(TimeZoneTest, ShiftsByTheFirstNumberOfHoursWestOfGreenwich) {
  struct Case {
    std::string zone;
    uint32_t t;
    uint32_t expected;
  };
  const uint32_t t = 1000000000;
  const Case cases[] = {
      {"CET-1", t, t + 3600},
      {"EST5EDT", t, t - 18000},
      {"+0130", t, t - 130 * 3600},
      {"UTC", t, t},
      {"", t, t},
      {"JST-9:30", t, t + 9 * 3600},  // minutes are not read
      {"-", t, t},
      {"x+2", t, t - 7200},
      {"EST5", 0, 0u - 18000},  // modulo 2^32
      {"CET-1", 0xFFFFFFFF, 3599},
      {"99999999999", t, t - static_cast<uint32_t>(99999999999ull * 3600)},  // the count wraps unsigned too
      {"-2" + std::string(97, 'x'), t, t + 7200},                          // 99 characters fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    host::SetEnvironmentValue("TZ", c.zone);
    uint32_t value = c.t;
    ApplyTimeZone(&value);
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(TimeZoneTest, UnsetOrTooLongLeavesTheTimeAlone) {
  uint32_t value = 1000000000;
  host::ClearEnvironmentValue("TZ");
  ApplyTimeZone(&value);
  EXPECT_EQ(value, 1000000000u);
  // 100 characters do not fit the 100-byte buffer with their terminator.
  for (const std::string& zone : {"-2" + std::string(98, 'x'), "-2" + std::string(500, 'x')}) {
    host::SetEnvironmentValue("TZ", zone);
    ApplyTimeZone(&value);
    EXPECT_EQ(value, 1000000000u);
  }
}

}  // namespace
