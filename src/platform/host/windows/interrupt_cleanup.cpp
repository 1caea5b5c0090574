// Removes a temporary file when Ctrl+C, Ctrl+Break or closing the console ends the process, which the system's own
// handling then still ends.
#include "platform/host/interrupt_cleanup.h"

#include <windows.h>

#include <atomic>

#include "platform/host/windows/wide_paths.h"

namespace {

// The handler runs on a thread of its own at any moment, so it only reads what was written before it was set. The
// file is open, shared for deletion: deleting it marks it, and it goes when the ending process closes it.
wchar_t PendingPath[32768];
std::atomic<bool> Armed = false;

BOOL WINAPI RemoveThenEnd(DWORD) {
  if (Armed) DeleteFileW(PendingPath);
  return FALSE;
}

}  // namespace

InterruptCleanup::InterruptCleanup(const std::string& path) {
  Armed = false;
  const std::wstring wide = os::LongPath(path);
  if (wide.size() < std::size(PendingPath)) {
    wide.copy(PendingPath, wide.size());
    PendingPath[wide.size()] = L'\0';
    Armed = true;
  }
  SetConsoleCtrlHandler(RemoveThenEnd, TRUE);
}

InterruptCleanup::~InterruptCleanup() {
  SetConsoleCtrlHandler(RemoveThenEnd, FALSE);
  Armed = false;
}
