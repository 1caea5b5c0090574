// Turns the paths named on the command line into the ordered list of entries an archive will hold.
#include "package/folder_scan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "identity/code_page_names.h"
#include "platform/code_page.h"
#include "package/windows_names.h"
#include "platform/host/host_files.h"

namespace {

constexpr char Separator = static_cast<char>(0xFF);
constexpr uint8_t AttributeReadOnly = 0x01;
constexpr uint8_t AttributeDirectory = 0x10;
constexpr uint8_t AttributeArchive = 0x20;

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
  throw std::runtime_error(path + ": " + problem);
}

os::FileStatus StatusOf(const std::string& path) {
  const std::optional<os::FileStatus> status = os::StatusOf(path);
  if (!status) Fail(path, os::LastProblem());
  return *status;
}

// A name in the installer's code page, one that Windows can create as it stands; a byte the stub reads as a
// separator would split it. The trail byte of a double-byte character is no separator (and never 0xFF).
std::string StoredName(const std::string& path, const std::string& name, uint32_t codePage,
                       const LeadByteSet& leadBytes) {
  if (const std::optional<std::string> problem = WindowsNameProblem(name)) Fail(path, "the name " + *problem);
  const std::optional<std::string> stored = HostToCodePage(name, codePage);
  if (!stored) Fail(path, "the name " + CannotHoldText(name, codePage));
  for (size_t i = 0; i < stored->size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>((*stored)[i]);
    if (byte == static_cast<uint8_t>(Separator) || byte == '\\')
      Fail(path, "name holds a backslash or the byte 0xFF, which the archive uses as separators");
    if (leadBytes[byte]) ++i;
  }
  return *stored;
}

class Scanner {
 public:
  explicit Scanner(uint32_t codePage) : CodePage(codePage), LeadBytes(LeadBytesOf(codePage)) {}

  std::vector<SourceItem> Items;

  void AddPath(const PathArgument& argument) {
    const std::string source = JoinPath(argument.BaseDir, argument.Path);
    const std::string baseName = os::LastName(argument.Path);
    const os::FileStatus info = StatusOf(source);
    if (baseName.empty() || baseName == "." || baseName == "..") {
      if (info.Kind != os::FileKind::Folder) Fail(source, "not a folder");
      AddContents(source, "", info);
      return;
    }
    AddItem(source, "", baseName, info);
  }

 private:
  uint32_t CodePage;
  LeadByteSet LeadBytes;
  // The entries' names in folded case, each with the name as it is and the path it came from.
  std::map<std::string, std::pair<std::string, std::string>> Names;
  std::vector<os::FileIdentity> OpenFolders;  // the folders being walked, to refuse a link loop

  void AddItem(const std::string& source, const std::string& dirName, const std::string& hostName,
               const os::FileStatus& info) {
    const std::string name = StoredName(source, hostName, CodePage, LeadBytes);
    // "!" and "$" at the top are read by the stub as the question and the setup script.
    if (dirName.empty() && info.Kind != os::FileKind::Folder && (name == "!" || name == "$"))
      Fail(source, "the names \"!\" and \"$\" are reserved for --question and --script");
    SourceItem item;
    item.SourcePath = source;
    item.IsDirectory = info.Kind == os::FileKind::Folder;
    if (info.Kind == os::FileKind::Other) Fail(source, "neither a regular file nor a folder");
    item.DirName = item.IsDirectory ? dirName + name + Separator : dirName;
    item.FileName = item.IsDirectory ? "" : name;
    if (item.DirName.size() + item.FileName.size() > MaxEntryNameLength)
      Fail(source, "entry name longer than " + std::to_string(MaxEntryNameLength) + " bytes");
    // Windows takes names that differ only in case for one: the second would replace the first.
    const std::string entryName = item.DirName + item.FileName;
    const auto [other, added] = Names.emplace(FoldedCase(entryName), std::pair{entryName, source});
    if (!added && other->second.first == entryName) Fail(source, "a second entry with the same name");
    if (!added) Fail(source, "a name that differs from " + other->second.second + "'s only in the case of letters");
    if (!item.IsDirectory) item.Size = info.Size;
    if (item.Size > MaxEntryFileSize) Fail(source, "file larger than 4 GiB - 1 bytes, which an entry cannot hold");
    item.ModifiedSeconds = UnixSecondsOf(source, info.ModifiedSeconds);
    // Hidden and system bits are left out, as POSIX has none: the same files make the same installer anywhere.
    item.Attributes = item.IsDirectory ? AttributeDirectory : AttributeArchive;
    if (info.ReadOnly) item.Attributes |= AttributeReadOnly;
    const std::string below = item.DirName;
    Items.push_back(std::move(item));
    if (info.Kind == os::FileKind::Folder) AddContents(source, below, info);
  }

  void AddContents(const std::string& folder, const std::string& dirName, const os::FileStatus& info) {
    if (std::find(OpenFolders.begin(), OpenFolders.end(), info.Identity) != OpenFolders.end())
      Fail(folder, "a link leads back into a folder that holds it");
    OpenFolders.push_back(info.Identity);
    for (const std::string& name : SortedNames(folder)) {
      const std::string source = JoinPath(folder, name);
      AddItem(source, dirName, name, StatusOf(source));
    }
    OpenFolders.pop_back();
  }

  static std::vector<std::string> SortedNames(const std::string& folder) {
    std::optional<std::vector<std::string>> names = os::NamesIn(folder);
    if (!names) Fail(folder, os::LastProblem());
    std::sort(names->begin(), names->end());  // std::string orders by unsigned byte value
    return std::move(*names);
  }
};

}  // namespace

uint32_t UnixSecondsOf(const std::string& path, int64_t seconds) {
  if (seconds < 0 || seconds > int64_t{UINT32_MAX})
    Fail(path, "time stamp outside 1970-01-01 to 2106-02-07, which an entry header cannot hold");
  return static_cast<uint32_t>(seconds);
}

std::string JoinPath(const std::string& base, const std::string& path) {
  if (base.empty() || os::IsAbsolutePath(path)) return path;
  if (os::IsPathSeparator(base.back())) return base + path;
  return base + os::PathSeparator() + path;
}

std::vector<SourceItem> ScanPaths(const std::vector<PathArgument>& paths, uint32_t codePage) {
  Scanner scanner(codePage);
  for (const PathArgument& argument : paths) scanner.AddPath(argument);
  return std::move(scanner.Items);
}
