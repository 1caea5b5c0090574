// Test and builder controls of the host platform.
#include "platform/host/host_state.h"

#include <utility>

namespace host {

HostState& State() {
  static HostState state;
  return state;
}

std::vector<std::string> HostPathParts(const char* path) {
  // Converted before the separators are looked for: a double-byte character's trail byte may be 0x5C.
  std::string windowsPath = State().codePage == 0 ? path : CodePageToHost(path, State().codePage);
  for (char& c : windowsPath)
    if (c == '\\') c = '/';
  std::vector<std::string> parts;
  size_t start = 0;
  if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
    parts.push_back(std::string(1, windowsPath[0]));
    start = 2;
  }
  while (start <= windowsPath.size()) {
    size_t end = windowsPath.find('/', start);
    if (end == std::string::npos) end = windowsPath.size();
    const std::string part = windowsPath.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return parts;
}

std::string HostPath(const char* path) {
  std::string mapped = State().outputRoot;
  if (mapped.empty()) return path;
  for (const std::string& part : HostPathParts(path)) mapped += os::PathSeparator() + part;
  return mapped;
}

void Reset() { State() = HostState{}; }
void SetModulePath(const std::string& path) { State().modulePath = path; }
void SetWindowsDirectory(const std::string& path) { State().windowsDirectory = path; }
void SetSystemDirectory(const std::string& path) { State().systemDirectory = path; }
void SetShellFolder(ShellFolder folder, const std::string& path) {
  (folder == ShellFolder::ProgramFiles ? State().programFilesDirectory : State().localAppDataDirectory) = path;
}
void SetCurrentDirectory(const std::string& path) { State().currentDirectory = path; }
void SetEnvironmentValue(const std::string& name, const std::string& value) {
  State().environment[name] = value;
  State().environmentCleared.erase(name);
}
void ClearEnvironmentValue(const std::string& name) {
  State().environment.erase(name);
  State().environmentCleared[name] = true;
}
void SetSearchResult(const std::string& fileName, const std::string& foundPath) {
  State().searchResults[fileName] = foundPath;
}
void SetMaxComponentLength(uint32_t length) { State().maxComponentLength = length; }
void SetWin32s(bool on) { State().win32s = on; }
void SetCodePage(uint32_t codePage) {
  State().codePage = codePage;
  State().leadBytes = LeadBytesOf(codePage);
}
void QueueAnswer(MessageAnswer answer) { State().answers.push_back(answer); }
const std::vector<RecordedMessage>& Messages() { return State().messages; }
const std::vector<RecordedLabel>& Labels() { return State().labels; }
void SetPumpHook(void (*hook)(uint32_t)) { State().pumpHook = hook; }
uint32_t PumpCount() { return State().pumpCount; }
void SetDialogHook(intptr_t (*hook)()) { State().dialogHook = hook; }
uint32_t DialogCount() { return State().dialogCount; }
void SetReadHook(void (*hook)(uint32_t, int32_t)) { State().readHook = hook; }
void SetEndProcessHook(void (*hook)(int)) { State().endProcessHook = hook; }
void FailAllocationAfter(int successfulCalls) { State().allocationsLeft = successfulCalls; }
void LimitWrittenBytes(int64_t bytes) { State().writableBytes = bytes; }
void FailOutputClose(bool on) { State().failOutputClose = on; }
void SetOutputRoot(const std::string& root) { State().outputRoot = root; }
void DiscardOutput(bool on) { State().discardOutput = on; }
void SetMessageHook(std::function<MessageAnswer(const RecordedMessage&)> hook) { State().messageHook = std::move(hook); }
void SetLabelHook(std::function<void(int, const char*)> hook) { State().labelHook = std::move(hook); }
const std::vector<RecordedCommand>& Commands() { return State().commands; }
uint32_t CreatedFileCount() { return State().createdFiles; }
void SetStrictReading(bool on) { State().strictReading = on; }
void SetRefusalHook(std::function<void(const std::string&, const char*)> hook) { State().refusalHook = std::move(hook); }
uint32_t RefusalCount() { return State().refusals; }

}  // namespace host
