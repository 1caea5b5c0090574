// The time-zone correction by the TZ environment variable, applied to archive times on Win32s.
#include "timestamps/time_zone.h"

#include "platform/platform.h"

namespace {
constexpr uint32_t SecondsPerHour = 3600;
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void ApplyTimeZone(uint32_t* t) {
  char zone[100];
  const uint32_t length = GetEnvironmentValue("TZ", zone, sizeof zone);
  // A value that does not fit leaves the buffer unfilled and returns the size it needs: treat it as unset.
  if (length == 0 || length >= sizeof zone) return;
  uint32_t i = 0;
  while (i < length && zone[i] != '+' && zone[i] != '-' && !IsDigit(zone[i])) ++i;
  // The number counts hours west of Greenwich; a '-' turns it east.
  bool east = false;
  if (i < length && (zone[i] == '+' || zone[i] == '-')) east = zone[i++] == '-';
  uint32_t hours = 0;
  for (; i < length && IsDigit(zone[i]); ++i) hours = hours * 10 + static_cast<uint32_t>(zone[i] - '0');
  const uint32_t shift = hours * SecondsPerHour;
  *t = east ? *t + shift : *t - shift;
}
