// `mksfx list`: an installer's settings and one line per entry, read by the stub's own header code.
#pragma once
#include <ostream>
#include <string>

// Returns the exit status: 0 when every header was read to the end of the archive, 1 after a fault.
int RunList(const std::string& installerPath, std::ostream& out, std::ostream& err);
