// The application manifest mksfx writes: the stub's own, with the execution level and the code page chosen.
#include "identity/manifest.h"

#include <stdexcept>

#include "platform/code_page.h"

namespace {

struct LevelName {
  const char* Option;
  const char* Manifest;
  ExecutionLevel Level;
};
constexpr LevelName LevelNames[] = {
    {"admin", "requireAdministrator", ExecutionLevel::RequireAdministrator},
    {"user", "asInvoker", ExecutionLevel::AsInvoker},
    {"highest", "highestAvailable", ExecutionLevel::HighestAvailable},
};

// The stub's text must hold what is replaced exactly once; a unit test keeps it so.
std::string ReplaceOnce(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
    throw std::logic_error("the stub's manifest does not hold " + std::string(from) + " exactly once");
  return text.replace(at, from.size(), to);
}

// The text between open and the first close behind it; empty when either is missing.
std::string_view Between(std::string_view text, std::string_view open, std::string_view close) {
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const size_t end = text.find(close, start + open.size());
  if (end == std::string_view::npos) return {};
  return text.substr(start + open.size(), end - start - open.size());
}

}  // namespace

ExecutionLevel ParseExecutionLevel(const std::string& text) {
  for (const LevelName& name : LevelNames)
    if (text == name.Option) return name.Level;
  throw std::invalid_argument("--elevation takes admin, user or highest, not '" + text + "'");
}

std::string MakeManifest(ExecutionLevel level, uint32_t codePage) {
  std::string manifest(StubManifest);
  for (const LevelName& name : LevelNames)
    if (name.Level == level)
      manifest = ReplaceOnce(manifest, "level=\"requireAdministrator\"", "level=\"" + std::string(name.Manifest) + "\"");
  if (codePage == CodePageUtf8) manifest = ReplaceOnce(manifest, ">Legacy</activeCodePage>", ">UTF-8</activeCodePage>");
  return manifest;
}

ManifestSummary SummariseManifest(std::string_view text) {
  ManifestSummary summary;
  const std::string_view request = Between(text, "<requestedExecutionLevel", ">");
  for (const char quote : {'"', '\''}) {
    const std::string_view level = Between(request, std::string("level=") + quote, std::string(1, quote));
    if (!level.empty()) summary.ExecutionLevel = level;
  }
  const std::string_view codePage = Between(text, "<activeCodePage", "</activeCodePage>");
  const size_t value = codePage.find('>');
  if (value != std::string_view::npos) summary.ActiveCodePage = codePage.substr(value + 1);
  return summary;
}
