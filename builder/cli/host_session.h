// Runs the stub's own core on the host for one installer: a fresh work area, the POSIX platform set up,
// the process end turned into a status the command returns.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "state/work_area.h"

// Thrown in place of ending the process when the core aborts (a fatal read, write or table fault).
struct CoreAborted : std::exception {
  explicit CoreAborted(int status) : Status(status) {}
  const char* what() const noexcept override { return "the installer's core ended the run"; }
  int Status;
};

// Owns the core's process state for the length of one command: the work area (the one before is back
// afterwards), the host platform's settings and hooks (reset), and whatever an aborted walk left open.
class HostSession {
 public:
  // Makes installerPath the program's own file, whose names and texts are in codePage; Windows directories are
  // those of a machine laid out as C:\WINDOWS with TEMP at C:\TEMP, so that directory macros resolve the same way
  // on every host.
  HostSession(const std::string& installerPath, uint32_t codePage);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

 private:
  std::unique_ptr<WorkArea> Area;
  WorkArea* Previous;
};
