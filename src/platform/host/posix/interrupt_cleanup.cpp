// Removes a temporary file when SIGINT, SIGTERM or SIGHUP ends the process, which the signal then still ends.
#include "platform/host/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int Signals[3] = {SIGINT, SIGTERM, SIGHUP};

// The handler may run at any moment on any thread, so it only reads what was written before it was set: a path
// in static storage (one too long for it is not removed) and a flag.
char PendingPath[4096];
volatile sig_atomic_t Armed = 0;
struct sigaction Previous[3];

void RemoveThenEnd(int signal) {
  if (Armed != 0) unlink(PendingPath);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

}  // namespace

InterruptCleanup::InterruptCleanup(const std::string& path) {
  Armed = 0;
  if (path.size() < sizeof PendingPath) {
    std::memcpy(PendingPath, path.c_str(), path.size() + 1);
    Armed = 1;
  }
  struct sigaction handler {};
  handler.sa_handler = RemoveThenEnd;
  sigemptyset(&handler.sa_mask);
  for (size_t i = 0; i < 3; ++i) {
    sigaction(Signals[i], nullptr, &Previous[i]);
    if (Previous[i].sa_handler != SIG_IGN) sigaction(Signals[i], &handler, nullptr);
  }
}

InterruptCleanup::~InterruptCleanup() {
  for (size_t i = 0; i < 3; ++i) sigaction(Signals[i], &Previous[i], nullptr);
  Armed = 0;
}
