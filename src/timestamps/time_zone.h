// The time-zone correction by the TZ environment variable, applied to archive times on Win32s.
#pragma once
#include <cstdint>

// Shifts t (modulo 2^32) by the whole hours of TZ's first number: "CET-1" adds an hour, "EST5EDT" subtracts five.
// No shift when TZ is unset, empty, has no sign or digit, or does not fit 99 characters.
void ApplyTimeZone(uint32_t* t);
