// Runs the stub's own core on the host for one installer: a fresh work area, the host platform set up to read
// strictly, the process end turned into a status the command returns, and the installer's words for a terminal.
#include "cli/host_session.h"

#include <string_view>

#include "package/printable.h"
#include "platform/code_page.h"
#include "platform/host/host_control.h"
#include "platform/host/host_state.h"

namespace {

// Thrown by EndProcess in place of ending the process, and caught by Run alone. The core ends the process only
// through FatalAbort, which has closed the archive and the output file; what else the walk held (the header
// buffer) the session's end releases.
struct CoreAborted {
  int Status;
};

[[noreturn]] void ThrowAbort(int status) { throw CoreAborted{status}; }

// Whether text begins with path in double quotes; an empty path names nothing.
bool NamesInFront(std::string_view text, std::string_view path) {
  return !path.empty() && text.size() >= path.size() + 2 && text[0] == '"' && text.substr(1, path.size()) == path &&
         text[path.size() + 1] == '"';
}

}  // namespace

HostSession::HostSession(const std::string& installerPath, uint32_t codePage)
    : InstallerPath(installerPath), CodePage(codePage), Area(std::make_unique<WorkArea>()), Previous(Work) {
  host::Reset();
  host::SetModulePath(installerPath);
  host::SetCodePage(codePage);
  host::SetWindowsDirectory("C:\\WINDOWS");
  host::SetSystemDirectory("C:\\WINDOWS\\SYSTEM");
  host::SetShellFolder(ShellFolder::ProgramFiles, "C:\\Program Files");
  host::SetShellFolder(ShellFolder::LocalAppData, "C:\\Users\\User\\AppData\\Local");
  host::SetCurrentDirectory("C:\\");
  host::SetEnvironmentValue("TEMP", "C:\\TEMP");
  host::ClearEnvironmentValue("TMP");
  host::ClearEnvironmentValue("ProgramW6432");
  host::SetEndProcessHook(ThrowAbort);
  host::SetStrictReading(true);
  ResetProcessState(Area.get());
}

HostSession::~HostSession() {
  // An aborted walk leaves the current header allocated, and `list`, which reads headers without a walk, the
  // archive open too, as the ended process would.
  if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  ResetProcessState(Previous);
  host::Reset();
}

int HostSession::Run(const std::function<bool()>& step) {
  try {
    return step() ? 0 : 1;
  } catch (const CoreAborted& aborted) {
    return aborted.Status;
  }
}

std::string HostSession::Worded(const std::string& text) const {
  std::string_view named;
  std::string here;
  if (NamesInFront(text, Work->OutputPath)) {
    named = Work->OutputPath;
    here = host::HostPath(Work->OutputPath);
  } else if (NamesInFront(text, Work->ModulePath)) {
    named = Work->ModulePath;
    here = InstallerPath;
  } else {
    return Shown(text);
  }
  return Printable("\"" + here + CodePageToHost(text.substr(named.size() + 1), CodePage));
}

std::string HostSession::Shown(std::string_view bytes) const { return Printable(CodePageToHost(bytes, CodePage)); }
