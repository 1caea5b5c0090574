// Host system services: directories, environment, path search, volume and code page from test settings.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/host/host_files.h"
#include "platform/host/host_state.h"

// Copies text as the Win32 string queries do: the length copied, or the size needed when it does not fit.
static uint32_t Deliver(const std::string& text, char* buffer, uint32_t capacity) {
  if (text.size() + 1 > capacity) return static_cast<uint32_t>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<uint32_t>(text.size());
}

// A path longer than the buffer is given as ".../" and as much of its end as fits, a stand-in that opening the
// installer's file takes for the whole path: the host is not bound by the installer's 260 bytes.
uint32_t GetModulePath(ModuleHandle, char* buffer, uint32_t capacity) {
  host::HostState& state = host::State();
  if (capacity == 0) return 0;
  state.moduleStandIn.clear();
  std::string given = state.modulePath;
  if (given.size() >= capacity) {
    const size_t tail = capacity - 1 > 4 ? capacity - 1 - 4 : 0;
    given = (".../" + given.substr(given.size() - tail)).substr(0, capacity - 1);
    state.moduleStandIn = given;
  }
  std::memcpy(buffer, given.c_str(), given.size() + 1);
  return static_cast<uint32_t>(given.size());
}

bool IsRunningOnWin32s() { return host::State().win32s; }

uint32_t GetCurrentDirectoryPath(char* buffer, uint32_t capacity) {
  std::string current = host::State().currentDirectory;
  if (current.empty()) current = os::CurrentFolder();
  if (current.empty()) return 0;
  return Deliver(current, buffer, capacity);
}

uint32_t GetWindowsDirectoryPath(char* buffer, uint32_t capacity) {
  return Deliver(host::State().windowsDirectory, buffer, capacity);
}

uint32_t GetSystemDirectoryPath(char* buffer, uint32_t capacity) {
  return Deliver(host::State().systemDirectory, buffer, capacity);
}

uint32_t GetShellFolderPath(ShellFolder folder, char* buffer, uint32_t capacity) {
  const host::HostState& state = host::State();
  return Deliver(folder == ShellFolder::ProgramFiles ? state.programFilesDirectory : state.localAppDataDirectory,
                 buffer, capacity);
}

uint32_t GetEnvironmentValue(const char* name, char* buffer, uint32_t capacity) {
  const host::HostState& state = host::State();
  if (state.environmentCleared.count(name) != 0) return 0;
  const auto found = state.environment.find(name);
  if (found != state.environment.end()) return Deliver(found->second, buffer, capacity);
  const char* real = std::getenv(name);
  return real == nullptr ? 0 : Deliver(real, buffer, capacity);
}

uint32_t SearchFilePath(const char* fileName, char* buffer, uint32_t capacity) {
  const auto found = host::State().searchResults.find(fileName);
  return found == host::State().searchResults.end() ? 0 : Deliver(found->second, buffer, capacity);
}

uint32_t GetMaxComponentLength(const char*) { return host::State().maxComponentLength; }

bool IsLeadByte(uint8_t byte) { return host::State().leadBytes[byte]; }

bool ReadingStrictly() { return host::State().strictReading; }

void EndProcess(int status) {
  if (host::State().endProcessHook != nullptr) host::State().endProcessHook(status);
  std::exit(status);
}
