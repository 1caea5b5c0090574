// The process's entry point in place of the C runtime's start-up code: the DLL search restricted first, then
// WinMain's result becomes the exit status.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/dll_search.h"

// The runtime's start-up code costs the stub some 6 KB (code, unwind tables, thread-local and
// pseudo-relocation support, the command-line parser and their imports) for nothing it uses: the program
// has no static constructors or destructors, no thread-local data, no floating point and does not read
// its command line. The C library itself, msvcrt.dll, initialises itself when it is loaded, so its exit
// still flushes and ends the process as it would after the runtime's own WinMain call.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // the linker's name for the image's first byte: the instance

extern "C" [[noreturn, gnu::force_align_arg_pointer]] void StubEntry() {
  RestrictDllSearch();  // before anything could load a DLL by name
  char noCommandLine[] = "";
  EndProcess(WinMain(reinterpret_cast<HINSTANCE>(&__ImageBase), nullptr, noCommandLine, SW_SHOWDEFAULT));
}
