// `mksfx list`: an installer's settings, its identity, one line per entry, and its question and script texts.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// Returns the exit status: 0 when every header was read to the end of the archive, 1 after a fault. Names and
// texts are shown from codePage when given, else from the one the installer records.
int RunList(const std::string& installerPath, std::optional<uint32_t> codePage, std::ostream& out, std::ostream& err);
