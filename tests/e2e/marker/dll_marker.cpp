// Test DLL planted beside installers under the names of DLLs that Windows loads on demand: once loaded into a
// process, it leaves "<its own path>.loaded" beside itself, holding the path of that process's program.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char record[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameA(self, record, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcpyA(record + length, ".loaded");
  char program[MAX_PATH] = "";
  const DWORD programLength = GetModuleFileNameA(nullptr, program, sizeof program);
  const HANDLE file = CreateFileA(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  WriteFile(file, program, programLength < sizeof program ? programLength : 0, &written, nullptr);
  CloseHandle(file);
  return TRUE;
}
