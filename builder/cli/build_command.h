// `mksfx build`: packs the chosen paths (or an existing archive) behind a copy of the stub.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "encoder/lzh_encoder.h"
#include "identity/manifest.h"
#include "identity/version_info.h"
#include "package/folder_scan.h"
#include "package/installer.h"

struct BuildRequest {
  std::string OutputPath;
  std::string StubPath;
  InstallerSettings Settings;            // SettingsFlags bit 2 is set by RunBuild when CheckWord is
  bool CheckWord = false;
  std::optional<std::string> Question;   // text of the "!" entry
  std::optional<std::string> ScriptPath; // file whose bytes become the "$" entry
  std::optional<std::string> ArchivePath;
  std::vector<PathArgument> Paths;
  // The installer's identity; when none of these is given, the stub's resources stay as they are.
  std::optional<uint32_t> CodePage;       // of every name and text (default 1252)
  std::optional<ExecutionLevel> Elevation;
  std::vector<VersionString> VersionInfo;
  std::optional<std::string> IconPath;
  std::optional<uint32_t> SourceDateEpoch;  // the question's time, and the latest time taken from a file
  // The method and level for the entries' data, and whether they are solid: each entry's matches then reach into
  // what earlier entries left in the installer's window, and every entry must be decoded in order, so the
  // installer overwrites without asking and does not skip files that are not older.
  EncoderSettings Encoder;
  unsigned Threads = 0;                  // 0: one per core
  std::ostream* Progress = nullptr;      // where a long build shows how far it is; none when null
};

struct BuildSummary {
  size_t Entries = 0;
  uint64_t ArchiveOffset = 0;
  uint64_t ArchiveBytes = 0;
  uint64_t InstallerBytes = 0;
  uint16_t CheckWord = 0;
  std::vector<std::string> Notes;  // what the build left out, and why
};

inline constexpr size_t MaxQuestionLength = 1023;  // what the stub captures of the "!" entry
inline constexpr size_t MaxScriptLength = 4095;    // and of the "$" entry

// Throws std::runtime_error or std::invalid_argument with a message naming the problem; the output is then left
// as it was. An output that is one of the inputs named (the stub, the archive, the script, a path) is refused;
// one found inside a folder being packed is left out, with a note.
BuildSummary RunBuild(const BuildRequest& request);
