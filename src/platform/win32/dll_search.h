// Keeps the stub from loading a DLL out of its own folder or the current one.
#pragma once
#include <windows.h>

// Restricts where DLLs are looked for to the system directory. Runs first at start-up: an installer is usually
// started from a downloads folder, where anyone may have left a DLL named like one Windows loads on demand.
void RestrictDllSearch();

// Loads a DLL from the system directory by its full path; null when it cannot.
HMODULE LoadSystemDll(const char* name);

// Function `name` of the system DLL `dll`, which is loaded on the first call; null when either is missing. The stub
// takes comdlg32 and shell32 this way rather than importing them: imported, they would be loaded before the entry
// point restricts the search, and with them what they load in turn (Common Controls, whose start-up loads
// uxtheme by name under Wine; on older systems the DLLs that Common Controls imports).
template <typename Function>
Function SystemFunction(const char* dll, const char* name) {
  const HMODULE module = LoadSystemDll(dll);
  if (module == nullptr) return nullptr;
  // FARPROC passes through the one function type that converts to any other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
