// Removes a temporary file when SIGINT, SIGTERM or SIGHUP ends the process, which the signal then still ends.
#pragma once
#include <signal.h>

#include <string>

// While one lives, each of the three signals removes the file at path and then ends the process as it would have
// (a signal that was ignored stays ignored); the handlers there were come back when it goes. Only one lives at a
// time.
class InterruptCleanup {
 public:
  explicit InterruptCleanup(const std::string& path);
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

 private:
  struct sigaction Previous[3];
};
