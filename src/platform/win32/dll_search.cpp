// Keeps the stub from loading a DLL out of its own folder or the current one.
#include "platform/win32/dll_search.h"

namespace {

// DLLs that system components load by name when they first need them (the dialog's themes and drawing, the
// chooser's shell and COM parts, compatibility look-ups) and that are not KnownDLLs on every system. Loaded once
// from the system directory, they are found already loaded by any later load by name.
constexpr char OnDemandDlls[] =
    "uxtheme.dll\0dwmapi.dll\0msimg32.dll\0propsys.dll\0userenv.dll\0version.dll\0cryptbase.dll\0oleacc.dll\0"
    "clbcatq.dll\0setupapi.dll\0apphelp.dll\0";

// The system directory's path has room for a backslash and this many characters behind it.
constexpr UINT MaxDllName = 32;

}  // namespace

HMODULE LoadSystemDll(const char* name) {
  char path[MAX_PATH + 1 + MaxDllName + 1];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  char* at = path + length;
  *at++ = '\\';
  for (UINT i = 0; i < MaxDllName && name[i] != '\0'; ++i) *at++ = name[i];
  *at = '\0';
  return LoadLibraryA(path);
}

void RestrictDllSearch() {
  // Windows 8, and 7 or Vista with their update: the system directory alone, for loads by name from now on.
  const auto setDefaultDirectories = SystemFunction<BOOL(WINAPI*)(DWORD)>("kernel32.dll", "SetDefaultDllDirectories");
  if (setDefaultDirectories == nullptr || !setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    // Older systems search the program's folder first, whatever is set; the current directory at least goes
    // (XP SP1 and later).
    if (const auto setDllDirectory = SystemFunction<BOOL(WINAPI*)(LPCSTR)>("kernel32.dll", "SetDllDirectoryA"))
      setDllDirectory("");
  }
  // There the folder is searched first, and not every load follows the default directories where they exist (Wine
  // resolves delay-loaded imports without them): the DLLs that would be looked for by name come from the system
  // directory now, and a later load by name finds them loaded.
  for (const char* name = OnDemandDlls; *name != '\0';) {
    LoadSystemDll(name);
    while (*name++ != '\0') {
    }
  }
}
