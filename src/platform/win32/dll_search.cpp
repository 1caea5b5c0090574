// Keeps the stub from loading a DLL out of its own folder or the current one.
#include "platform/win32/dll_search.h"

#include <windows.h>

namespace {

// DLLs that system components load by name when they first need them (the dialog's themes and drawing, the
// chooser's shell and COM parts, compatibility look-ups) and that are not KnownDLLs on every system. Loaded once
// from the system directory, they are found already loaded by any later load by name.
constexpr char OnDemandDlls[] =
    "uxtheme.dll\0dwmapi.dll\0msimg32.dll\0propsys.dll\0userenv.dll\0version.dll\0cryptbase.dll\0oleacc.dll\0"
    "clbcatq.dll\0setupapi.dll\0apphelp.dll\0";

constexpr size_t LongestName() {
  size_t longest = 0;
  size_t length = 0;
  for (const char c : OnDemandDlls) {
    if (c != '\0') {
      ++length;
      continue;
    }
    if (length > longest) longest = length;
    length = 0;
  }
  return longest;
}

// A function that older systems lack, from kernel32.
template <typename Function>
Function KernelFunction(const char* name) {
  // GetProcAddress's FARPROC passes through the type that converts to any function type without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32"), name)));
}

}  // namespace

void RestrictDllSearch() {
  // Windows 8, and 7 or Vista with their update: the system directory alone, for every load after this one.
  const auto setDefaultDirectories = KernelFunction<BOOL(WINAPI*)(DWORD)>("SetDefaultDllDirectories");
  if (setDefaultDirectories && setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // Older systems search the program's folder first, whatever is set: take the current directory out of the
  // search (XP SP1 and later) and load the DLLs that would be looked for there from the system directory.
  if (const auto setDllDirectory = KernelFunction<BOOL(WINAPI*)(LPCSTR)>("SetDllDirectoryA")) setDllDirectory("");
  char path[MAX_PATH + 1 + LongestName() + 1];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  path[length] = '\\';
  for (const char* name = OnDemandDlls; *name != '\0';) {
    char* at = path + length + 1;
    while ((*at++ = *name++) != '\0') {
    }
    LoadLibraryA(path);
  }
}
