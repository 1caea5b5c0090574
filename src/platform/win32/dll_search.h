// Keeps the stub from loading a DLL out of its own folder or the current one.
#pragma once

// Restricts where DLLs are looked for to the system directory. Runs first at start-up: an installer is usually
// started from a downloads folder, where anyone may have left a DLL named like one Windows loads on demand.
void RestrictDllSearch();
