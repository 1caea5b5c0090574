// Runs the stub's own core on the host for one installer: a fresh work area, the POSIX platform set up to read
// strictly, the process end turned into a status the command returns, and the installer's words for a terminal.
#pragma once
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
  // Makes installerPath the program's own file, read strictly (ReadingStrictly); Windows directories are those
  // of a machine laid out as C:\WINDOWS with TEMP at C:\TEMP, so that directory macros resolve the same way on
  // every host.
  explicit HostSession(const std::string& installerPath);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // A message of the installer's as the host shows it: a file it names in front ("path" message) named where it
  // lies on this machine (the output file, or the installer itself, whatever its path's length), and control bytes
  // escaped.
  std::string Worded(const std::string& text) const;

 private:
  std::string InstallerPath;
  std::unique_ptr<WorkArea> Area;
  WorkArea* Previous;
};
