// Removes a temporary file when the user interrupts the process (SIGINT, SIGTERM or SIGHUP on POSIX; Ctrl+C,
// Ctrl+Break or closing the console on Windows), which the interrupt then still ends: posix/ and windows/.
#pragma once
#include <string>

// While one lives, an interrupt removes the file at path and then ends the process as it would have (an
// interrupt that was ignored stays ignored); the handlers there were come back when it goes. Only one lives at a
// time.
class InterruptCleanup {
 public:
  explicit InterruptCleanup(const std::string& path);
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
};
