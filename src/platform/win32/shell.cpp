// Starting the command after a clean extraction through the shell's default action.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/dll_search.h"

void StartCommand(WindowHandle owner, const char* program, const char* parameters, const char* directory) {
  if (const auto shellExecute = SystemFunction<decltype(&ShellExecuteA)>("shell32.dll", "ShellExecuteA"))
    shellExecute(static_cast<HWND>(owner), nullptr, program, parameters, directory, SW_SHOW);
}
