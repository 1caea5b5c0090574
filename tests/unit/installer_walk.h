// Runs the stub's core over a finished installer on the host: its scan, then every entry decoded as extraction would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "package/lzh_writer.h"

struct WalkedEntry {
  std::string Name;       // EntryName as the core assembled it: separators are '/'
  std::string Method;
  uint32_t WriteTime = 0;
  uint32_t CreationTime = 0;
  uint32_t AccessTime = 0;
  uint16_t Attributes = 0;
  Bytes Data;
  bool CrcMatches = false;
};

// Call inside a CoreTest: makes installer the program's own file in a fresh work area, reads its settings block,
// expects a successful scan without any message box, then reads every header through the core and decodes each
// entry's data into a file in scratchFolder. Failures are reported to the running test.
std::vector<WalkedEntry> WalkInstaller(const std::string& installer, const std::string& scratchFolder);
