// The module path, the OS version, the system's and the shell's folders, the environment, the path search, lead bytes.
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/win32/dll_search.h"

uint32_t GetModulePath(ModuleHandle module, char* buffer, uint32_t capacity) {
  const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), buffer, capacity);
  // Older systems leave a truncated path without its terminator.
  if (capacity > 0) buffer[capacity - 1] = '\0';
  return length;
}

bool IsRunningOnWin32s() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  if (!GetVersionExA(&version)) return false;
  return version.dwPlatformId == VER_PLATFORM_WIN32s;
}

uint32_t GetCurrentDirectoryPath(char* buffer, uint32_t capacity) { return GetCurrentDirectoryA(capacity, buffer); }

uint32_t GetWindowsDirectoryPath(char* buffer, uint32_t capacity) { return GetWindowsDirectoryA(buffer, capacity); }

uint32_t GetSystemDirectoryPath(char* buffer, uint32_t capacity) { return GetSystemDirectoryA(buffer, capacity); }

uint32_t GetShellFolderPath(ShellFolder folder, char* buffer, uint32_t capacity) {
  // The shell writes up to MAX_PATH bytes, whatever the caller's buffer holds.
  char path[MAX_PATH];
  const int csidl = folder == ShellFolder::ProgramFiles ? CSIDL_PROGRAM_FILES : CSIDL_LOCAL_APPDATA;
  // Taken from shell32 when first needed, as the stub's other shell calls are (see dll_search.h).
  const auto getFolderPath = SystemFunction<decltype(&SHGetFolderPathA)>("shell32.dll", "SHGetFolderPathA");
  if (getFolderPath == nullptr || FAILED(getFolderPath(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return 0;
  const uint32_t length = static_cast<uint32_t>(lstrlenA(path));
  if (length >= capacity) return length + 1;
  lstrcpyA(buffer, path);
  return length;
}

uint32_t GetEnvironmentValue(const char* name, char* buffer, uint32_t capacity) {
  return GetEnvironmentVariableA(name, buffer, capacity);
}

uint32_t SearchFilePath(const char* fileName, char* buffer, uint32_t capacity) {
  char* filePart = nullptr;
  return SearchPathA(nullptr, fileName, nullptr, capacity, buffer, &filePart);
}

bool IsLeadByte(uint8_t candidate) { return IsDBCSLeadByte(candidate) != FALSE; }

void EndProcess(int status) { std::exit(status); }
