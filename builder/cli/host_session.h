// Runs the stub's own core on the host for one installer: a fresh work area, the host platform set up to read
// strictly, the process end turned into a status the command returns, and the installer's words for a terminal.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "state/work_area.h"

// Owns the core's process state for the length of one command: the work area and every process-wide variable
// beside it (ResetProcessState: as a process starts, before and after; the work area before is back afterwards),
// the host platform's settings and hooks (reset, before and after), and whatever an aborted walk left open.
class HostSession {
 public:
  // Makes installerPath the program's own file, read strictly (ReadingStrictly), whose names and texts are in
  // codePage; Windows directories are those of a machine laid out as C:\WINDOWS with TEMP at C:\TEMP, so that
  // directory macros resolve the same way on every host.
  HostSession(const std::string& installerPath, uint32_t codePage);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Runs step, calls of the core that return false after a failure they have shown, and returns the exit status:
  // 0, 1 after such a failure, or the status the core ended the process with (FatalAbort: a fatal read or write,
  // a bad table, Cancel). That end is the one way a run leaves the core from deep inside: the session's EndProcess
  // throws, the throw unwinds through the core's frames, and only this catches it.
  int Run(const std::function<bool()>& step);

  // A message of the installer's as the host shows it: a file it names in front ("path" message) named where it
  // lies on this machine (the output file, or the installer itself, whatever its path's length), the rest in host
  // text, and control bytes escaped.
  std::string Worded(const std::string& text) const;
  // A text of the installer's (a name, a title, the command) in host text with control bytes escaped.
  std::string Shown(std::string_view bytes) const;

 private:
  std::string InstallerPath;
  uint32_t CodePage;
  std::unique_ptr<WorkArea> Area;
  WorkArea* Previous;
};
