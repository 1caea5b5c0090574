// Starting the command after a clean extraction through the shell's default action.
#include <windows.h>

#include "platform/platform.h"

void StartCommand(WindowHandle owner, const char* program, const char* parameters, const char* directory) {
  ShellExecuteA(static_cast<HWND>(owner), nullptr, program, parameters, directory, SW_SHOW);
}
