// A date that advances one day at a time by the Gregorian rule: the tests' reference, apart from the code.
#pragma once
#include <cstdint>

struct DateCounter {
  uint16_t year, month, day;
  void Advance() {
    static constexpr uint16_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const uint16_t length = month == 2 && leap ? 29 : lengths[month - 1];
    if (++day <= length) return;
    day = 1;
    if (++month <= 12) return;
    month = 1;
    ++year;
  }
};
