// Controls of the host platform for tests and the builder: scripted answers, settings, and recorded calls.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace host {

struct RecordedMessage {
  WindowHandle owner;
  std::string text;
  std::string caption;
  MessageKind kind;
};

struct RecordedLabel {
  WindowHandle dialog;
  int controlId;
  std::string text;
};

struct RecordedCommand {
  WindowHandle owner;
  std::string program;
  std::string parameters;  // empty when none were given
  std::string directory;
};

// Back to defaults: no records, no scripted answers, no injected failures, default directories.
void Reset();

void SetModulePath(const std::string& path);
void SetWindowsDirectory(const std::string& path);   // default "C:\WINDOWS"
void SetSystemDirectory(const std::string& path);    // default "C:\WINDOWS\SYSTEM"
// The shell's folders; defaults "C:\Program Files" and "C:\Users\User\AppData\Local".
void SetShellFolder(ShellFolder folder, const std::string& path);
void SetCurrentDirectory(const std::string& path);   // default: the process's real working directory
void SetEnvironmentValue(const std::string& name, const std::string& value);  // shadows the real environment
void ClearEnvironmentValue(const std::string& name);                           // reads as unset
void SetSearchResult(const std::string& fileName, const std::string& foundPath);
void SetMaxComponentLength(uint32_t length);         // default 255
void SetWin32s(bool on);
// The installer's code page: the lead bytes IsLeadByte reports, and the host names HostPath makes of output paths
// below the output root. 0, the default: a single-byte code page whose paths stand as they are.
void SetCodePage(uint32_t codePage);

// Puts every output path below root, as a Windows machine laid out in one folder: "X:rest" goes to
// root/X/rest, a rooted or relative path to root/path; "." and ".." are resolved without ever leaving root.
// Empty: output paths are used as they stand.
void SetOutputRoot(const std::string& root);
// Output files are written nowhere and nothing exists at any output path: for checking an archive.
void DiscardOutput(bool on);
// Below the output root no link is ever followed, and a link, FIFO, device or socket met on an output path is
// refused: the call fails as if nothing could be done there, and the hook hears the host path of what was met and
// what it is ("a symbolic link", "a FIFO", "a device", "a socket"). Without a root, paths are the caller's own and
// are used as they stand.
void SetRefusalHook(std::function<void(const std::string& met, const char* what)> hook);
uint32_t RefusalCount();
// The host tools' reading (ReadingStrictly): a stream past its data or an archive without its end marker is
// damage, and a kept file's entry is still decoded. Off by default, as in the installer.
void SetStrictReading(bool on);

// Message boxes take answers from this queue; with none queued an error box answers Ok, a question Yes.
void QueueAnswer(MessageAnswer answer);
const std::vector<RecordedMessage>& Messages();
const std::vector<RecordedLabel>& Labels();
// Called for every message box after it is recorded; its answer replaces the queue's.
void SetMessageHook(std::function<MessageAnswer(const RecordedMessage&)> hook);
// Called for every label text set, with the control id.
void SetLabelHook(std::function<void(int controlId, const char* text)> hook);
// Output files created since the last reset.
uint32_t CreatedFileCount();
// The commands started through the shell, in order; none is run on the host.
const std::vector<RecordedCommand>& Commands();

// Called at the start of every PumpMessages, with the count of earlier pumps.
void SetPumpHook(void (*hook)(uint32_t pumpIndex));
uint32_t PumpCount();

// RunInstallDialog calls the hook (if any) and returns its result; without one it returns 0.
void SetDialogHook(intptr_t (*hook)());
uint32_t DialogCount();

// ReadFile calls the hook after every read of the installer's file, with the count asked and its result.
void SetReadHook(void (*hook)(uint32_t count, int32_t result));

// EndProcess calls the hook (which must not return: it throws or jumps) instead of exiting; null restores exit.
void SetEndProcessHook(void (*hook)(int status));

// Injected failures. The count says how many calls succeed first; -1 turns the failure off.
void FailAllocationAfter(int successfulCalls);
// Writes accept at most this many more bytes in all, then fall short; -1 turns it off.
void LimitWrittenBytes(int64_t bytes);
// Closing an output file closes it but reports failure.
void FailOutputClose(bool on);

}  // namespace host
