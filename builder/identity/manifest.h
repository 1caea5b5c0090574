// The application manifest mksfx writes: the stub's own, with the execution level and the code page chosen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class ExecutionLevel { RequireAdministrator, AsInvoker, HighestAvailable };

// "admin", "user" or "highest"; throws std::invalid_argument for anything else.
ExecutionLevel ParseExecutionLevel(const std::string& text);

// The stub's manifest (src/ui/sfx.manifest, built into mksfx) asking for level, with activeCodePage UTF-8 for the
// UTF-8 code page and Legacy (the system's ANSI code page) for all others: the stub's own bytes for the defaults.
std::string MakeManifest(ExecutionLevel level, uint32_t codePage);

// What `mksfx list` shows of a manifest; empty where it says nothing.
struct ManifestSummary {
  std::string ExecutionLevel;  // requestedExecutionLevel's level
  std::string ActiveCodePage;
};
ManifestSummary SummariseManifest(std::string_view text);

extern const std::string_view StubManifest;
