// Output places on Windows: each folder below the output root looked at and opened as itself, never through a
// reparse point (a symbolic link or junction), and held open without sharing deletion, so that no folder on the
// way can be renamed or replaced while the place is used.
#include "platform/host/output_place.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/host/host_state.h"
#include "platform/host/windows/handles.h"
#include "platform/host/windows/wide_paths.h"

namespace host {

namespace {

// Others may read and write what lies in a held folder, but not move or delete it.
constexpr DWORD ShareAllButDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD AsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

const char* ReparseKind(DWORD tag) {
  if (tag == IO_REPARSE_TAG_SYMLINK) return "a symbolic link";
  if (tag == IO_REPARSE_TAG_MOUNT_POINT) return "a junction";
  return "a reparse point";
}

// A name the file system would take for something else: a stream (":"), or characters no name may hold.
bool IsPlainName(const std::string& name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      return false;
  return !name.empty();
}

}  // namespace

struct OutputPlace::Way {
  bool Confined = false;  // below an output root
  bool Reached = false;
  std::vector<HANDLE> Folders;  // the root and each folder on the way, held
  std::wstring Path;            // of the last name, in the long form
  std::string Shown;            // the host path as far as it has been followed, for refusals

  // The reparse point at path, found from its attributes (where Wine also shows a link to a folder) or from the
  // opened file's own tag; nullptr when it is none.
  static const char* ReparseAt(const std::wstring& path, HANDLE opened) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (search != INVALID_HANDLE_VALUE && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return ReparseKind(found.dwReserved0);
    DWORD tag = 0;
    if (opened != INVALID_HANDLE_VALUE && os::IsReparsePoint(opened, &tag)) return ReparseKind(tag);
    return nullptr;
  }

  // Opens what is at the last name as itself (below the root) with access; INVALID_HANDLE_VALUE when it cannot,
  // or when it is a reparse point, which is then refused if refusing.
  HANDLE Open(DWORD access, bool refusing) const {
    const HANDLE file = CreateFileW(Path.c_str(), access, os::ShareAll, nullptr, OPEN_EXISTING,
                                    Confined ? AsItself : FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (!Confined || file == INVALID_HANDLE_VALUE) return file;
    if (const char* what = ReparseAt(Path, file)) {
      CloseHandle(file);
      if (refusing) RefuseMet(Shown, what);
      return INVALID_HANDLE_VALUE;
    }
    return file;
  }
};

OutputPlace::OutputPlace(const char* path) : Held(std::make_unique<Way>()) {
  Way& way = *Held;
  const std::string& root = State().outputRoot;
  if (root.empty()) {
    way.Path = os::LongPath(path);
    way.Shown = path;
    way.Reached = true;
    return;
  }
  way.Confined = true;
  way.Shown = root;
  const HANDLE rootFolder = CreateFileW(os::LongPath(root).c_str(), FILE_READ_ATTRIBUTES, ShareAllButDeletion, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (rootFolder == INVALID_HANDLE_VALUE) return;
  way.Folders.push_back(rootFolder);
  // The root as the system found it, links resolved once: what lies below is reached from there.
  std::wstring final(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(rootFolder, final.data(), static_cast<DWORD>(final.size()), 0);
  way.Path = length > 0 && length < final.size() ? final.substr(0, length) : os::LongPath(root);
  const std::vector<std::string> parts = HostPathParts(path);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    way.Shown += '\\' + parts[i];
    if (!IsPlainName(parts[i])) return;
    way.Path = os::Joined(way.Path, os::Widen(parts[i]));
    const HANDLE folder = way.Open(FILE_READ_ATTRIBUTES, true);
    if (folder == INVALID_HANDLE_VALUE) return;
    way.Folders.push_back(folder);
    const std::optional<os::FileStatus> status = os::StatusOfNative(folder);
    if (!status || status->Kind != os::FileKind::Folder) return;
  }
  if (!parts.empty()) {
    way.Shown += '\\' + parts.back();
    if (!IsPlainName(parts.back())) return;
    way.Path = os::Joined(way.Path, os::Widen(parts.back()));
  }
  way.Reached = true;
}

OutputPlace::~OutputPlace() {
  for (const HANDLE folder : Held->Folders) CloseHandle(folder);
}

bool OutputPlace::Reached() const { return Held->Reached; }

std::optional<os::FileStatus> OutputPlace::LookAt(bool refusing) const {
  if (!Held->Reached) return std::nullopt;
  const HANDLE file = CreateFileW(Held->Path.c_str(), FILE_READ_ATTRIBUTES, os::ShareAll, nullptr, OPEN_EXISTING,
                                  Held->Confined ? AsItself : FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<os::FileStatus> status = os::StatusOfNative(file);
  if (!status) status = os::FileStatus{};
  if (const char* what = Held->Confined ? Way::ReparseAt(Held->Path, file) : nullptr) {
    status->Kind = os::FileKind::Other;
    if (refusing) RefuseMet(Held->Shown, what);
  }
  CloseHandle(file);
  return status;
}

FileHandle OutputPlace::CreateNew() const {
  if (!Held->Reached) return NoFile;
  const DWORD creation = Held->Confined ? CREATE_NEW : CREATE_ALWAYS;
  return os::ToHandle(CreateFileW(Held->Path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  creation, FILE_ATTRIBUTE_NORMAL | (Held->Confined ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                                  nullptr));
}

// The name goes, not what a link would lead to: the file is opened as itself and deleted through its handle.
bool OutputPlace::Remove() const {
  if (!Held->Reached) return false;
  const HANDLE file = Held->Open(DELETE | FILE_READ_ATTRIBUTES, false);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  const std::optional<os::FileStatus> status = os::StatusOfNative(file);
  const bool removed = status && status->Kind == os::FileKind::File &&
                       SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(file);
  return removed;
}

FileHandle OutputPlace::OpenPlain() const {
  if (!Held->Reached) return NoFile;
  return os::ToHandle(Held->Open(FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, true));
}

bool OutputPlace::MakeFolder() const {
  if (!Held->Reached) return false;
  if (CreateDirectoryW(Held->Path.c_str(), nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) Look();
  return false;
}

}  // namespace host
