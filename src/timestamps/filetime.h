// Conversions between the platform's file times and UnixSeconds, and the time of an existing file.
#pragma once
#include <cstdint>

// FILETIME (100-ns intervals since 1601-01-01 UTC) to UnixSeconds through a calendar record, the fraction of a
// second dropped. False, leaving out alone, when out is null, the platform refuses the value, or it lies before
// 1970-01-01 00:00:00 or after 2106-02-07 06:28:15.
bool FileTimeToUnix(uint64_t fileTime, uint32_t* out);
// UnixSeconds to FILETIME through a calendar record. False when fileTime is null or the platform refuses the record.
bool UnixToFileTime(uint32_t t, uint64_t* fileTime);
// The last write time of the file at path, for the "not older" test against an entry's time. 0xFFFFFFFF when the
// file cannot be opened or its time read; a time before 1970 gives 0, one after 2106 gives 0xFFFFFFFF.
uint32_t ExistingFileTime(const char* path);
