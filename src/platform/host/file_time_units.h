// FILETIME values (100-ns intervals since 1601-01-01 UTC) to and from Unix seconds with a 100-ns fraction.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace os {

// Nothing for a time that no FILETIME can hold.
inline std::optional<uint64_t> FileTimeOf(int64_t unixSeconds, uint32_t fraction) {
  if (unixSeconds < -static_cast<int64_t>(FileTimeSecondsBefore1970)) return std::nullopt;
  const uint64_t seconds = static_cast<uint64_t>(unixSeconds) + FileTimeSecondsBefore1970;
  if (seconds >= UINT64_MAX / FileTimeTicksPerSecond) return std::nullopt;
  return seconds * FileTimeTicksPerSecond + fraction;
}

inline int64_t UnixSecondsOf(uint64_t fileTime) {
  return static_cast<int64_t>(fileTime / FileTimeTicksPerSecond) - static_cast<int64_t>(FileTimeSecondsBefore1970);
}

inline uint32_t FractionOf(uint64_t fileTime) { return static_cast<uint32_t>(fileTime % FileTimeTicksPerSecond); }

}  // namespace os
