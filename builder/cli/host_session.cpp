// Runs the stub's own core on the host for one installer: a fresh work area, the POSIX platform set up,
// the process end turned into a status the command returns.
#include "cli/host_session.h"

#include "common/text.h"
#include "platform/posix/host_control.h"

namespace {
[[noreturn]] void ThrowAbort(int status) { throw CoreAborted(status); }
}  // namespace

HostSession::HostSession(const std::string& installerPath, uint32_t codePage)
    : Area(std::make_unique<WorkArea>()), Previous(Work) {
  host::Reset();
  host::SetModulePath(installerPath);
  host::SetCodePage(codePage);
  host::SetWindowsDirectory("C:\\WINDOWS");
  host::SetSystemDirectory("C:\\WINDOWS\\SYSTEM");
  host::SetCurrentDirectory("C:\\");
  host::SetEnvironmentValue("TEMP", "C:\\TEMP");
  host::ClearEnvironmentValue("TMP");
  host::SetEndProcessHook(ThrowAbort);
  Work = Area.get();
  RunningOnWin32s = false;
  CheckAccumulator = 0;
  MaxComponentLength = 0;
}

HostSession::~HostSession() {
  // An aborted walk leaves the archive and the current header open, as the ended process would.
  if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  Work = Previous;
  host::Reset();
}
