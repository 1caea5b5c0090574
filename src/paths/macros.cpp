// Directory macros at the start of a path, each with the folder of this system that it stands for.
#include "paths/macros.h"

#include "common/text.h"
#include "paths/separators.h"
#include "platform/platform.h"

namespace {

// Every platform query gets 256 bytes; the scratch is as large as the largest text expanded (EntryName).
constexpr uint32_t PathCapacity = 256;
constexpr uint32_t ScratchCapacity = 260;

enum class Macro { Work, WinDir, WinRoot, SystemDir, Search, ProgramFiles, LocalAppData };

struct MacroName {
  const char* text;
  uint32_t length;
  Macro macro;
};

constexpr MacroName DirectoryMacros[] = {
    {"%WORK%", 6, Macro::Work},           {"%WinDir%", 8, Macro::WinDir}, {"%WinRoot%", 9, Macro::WinRoot},
    {"%SystemDir%", 11, Macro::SystemDir}, {"%Search%", 8, Macro::Search},
    {"%ProgramFiles%", 14, Macro::ProgramFiles}, {"%LocalAppData%", 14, Macro::LocalAppData},
};

// A query that fails or does not fit leaves the text empty, as a failed call does.
void Query(uint32_t (*query)(char*, uint32_t), char* out) {
  if (query(out, PathCapacity) >= PathCapacity) out[0] = 0;
}

void QueryShellFolder(ShellFolder folder, char* out) {
  if (GetShellFolderPath(folder, out, PathCapacity) >= PathCapacity) out[0] = 0;
}

// The system's own program folder. On 64-bit Windows the shell gives a 32-bit program such as this one the 32-bit
// folder; ProgramW6432, which only 64-bit Windows sets, names the 64-bit one.
void ProgramFilesDirectory(char* out) {
  const uint32_t length = GetEnvironmentValue("ProgramW6432", out, PathCapacity);
  if (length > 0 && length < PathCapacity) return;
  out[0] = 0;
  QueryShellFolder(ShellFolder::ProgramFiles, out);
}

void SearchDirectory(const char* baseName, char* out) {
  const uint32_t length = SearchFilePath(baseName, out, PathCapacity);
  if (length > 0 && length < PathCapacity) {
    // The separator in front of the found file's name becomes the end, which leaves its directory.
    // A found path without a directory part leaves no directory.
    char* name = BaseName(out);
    *(name > out ? name - 1 : out) = 0;
    return;
  }
  out[0] = 0;
  Query(GetSystemDirectoryPath, out);
}

}  // namespace

uint32_t WorkDirectory(uint32_t capacity, char* out) {
  char directory[PathCapacity] = {};
  out[0] = 0;
  bool found = false;
  static const char* const names[] = {"TEMP", "TMP"};
  for (const char* name : names) {
    const uint32_t length = GetEnvironmentValue(name, directory, PathCapacity);
    if (length > 0 && length < PathCapacity) {
      found = true;
      break;
    }
    directory[0] = 0;
  }
  if (!found) {
    const uint32_t length = GetWindowsDirectoryPath(directory, PathCapacity);
    if (length > 0 && length < PathCapacity) {
      AppendSeparator(directory, PathCapacity);
      AppendText(directory, "TEMP", PathCapacity);
      CreateFolder(directory);
      found = true;
    } else {
      directory[0] = 0;
      const uint32_t current = GetCurrentDirectoryPath(directory, PathCapacity);
      found = current > 0 && current < PathCapacity;
      if (!found) directory[0] = 0;
    }
  }
  if (!found) return 0;
  uint32_t length = 0;
  while (directory[length] != 0) ++length;
  if (capacity <= length) return length + 1;
  CopyText(out, directory, capacity);
  return length;
}

namespace {

const MacroName* MatchMacro(const char* path, const char* baseName) {
  for (const MacroName& candidate : DirectoryMacros) {
    if (!EqualsIgnoringCase(path, candidate.text, candidate.length)) continue;
    if (candidate.macro == Macro::Search && baseName[0] == 0) continue;
    return &candidate;
  }
  return nullptr;
}

void FillExpansion(Macro macro, const char* baseName, char* scratch) {
  switch (macro) {
    case Macro::Work: WorkDirectory(PathCapacity, scratch); break;
    case Macro::WinDir: Query(GetWindowsDirectoryPath, scratch); break;
    case Macro::WinRoot:
      Query(GetWindowsDirectoryPath, scratch);
      scratch[2] = 0;
      break;
    case Macro::SystemDir: Query(GetSystemDirectoryPath, scratch); break;
    case Macro::Search: SearchDirectory(baseName, scratch); break;
    case Macro::ProgramFiles: ProgramFilesDirectory(scratch); break;
    case Macro::LocalAppData: QueryShellFolder(ShellFolder::LocalAppData, scratch); break;
  }
}

}  // namespace

void ExpandDirectoryMacro(char* path, uint32_t capacity, const char* baseName) {
  // Without a macro the text stays where it is, so a name that fills its buffer loses nothing.
  if (const MacroName* matched = MatchMacro(path, baseName)) {
    char scratch[ScratchCapacity] = {};
    FillExpansion(matched->macro, baseName, scratch);
    const uint32_t limit = capacity < ScratchCapacity ? capacity : ScratchCapacity;
    AppendText(scratch, path + matched->length, limit);
    CopyText(path, scratch, limit);
  }
  NormaliseSeparators(path, '\\');
}
