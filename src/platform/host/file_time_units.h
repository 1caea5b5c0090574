// FILETIME values (100-ns intervals since 1601-01-01 UTC) to and from Unix seconds with a 100-ns fraction.
#pragma once
#include <cstdint>
#include <optional>

namespace os {

inline constexpr uint64_t TicksPerSecond = 10000000;
inline constexpr int64_t SecondsFrom1601To1970 = 11644473600;

// Nothing for a time that no FILETIME can hold.
inline std::optional<uint64_t> FileTimeOf(int64_t unixSeconds, uint32_t fraction) {
  if (unixSeconds < -SecondsFrom1601To1970) return std::nullopt;
  const uint64_t seconds = static_cast<uint64_t>(unixSeconds + SecondsFrom1601To1970);
  if (seconds >= UINT64_MAX / TicksPerSecond) return std::nullopt;
  return seconds * TicksPerSecond + fraction;
}

inline int64_t UnixSecondsOf(uint64_t fileTime) {
  return static_cast<int64_t>(fileTime / TicksPerSecond) - SecondsFrom1601To1970;
}

inline uint32_t FractionOf(uint64_t fileTime) { return static_cast<uint32_t>(fileTime % TicksPerSecond); }

}  // namespace os
