// The host system on Windows: the wide-character calls on long paths, handles, and the system's own error texts.
#include "platform/host/host_files.h"

// clang-format off: shellapi.h needs windows.h before it.
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <memory>

#include "platform/host/file_time_units.h"
#include "platform/host/windows/handles.h"
#include "platform/host/windows/wide_paths.h"

namespace os {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr size_t MostAtOnce = 1u << 30;

bool IsDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

FILETIME ToFileTime(uint64_t value) { return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }

// Positioned reads and writes move a synchronous handle's position; POSIX's pread and pwrite do not, and neither
// may these.
class PositionKept {
 public:
  explicit PositionKept(HANDLE file) : File(file) { Kept = SetFilePointerEx(file, LARGE_INTEGER{}, &Position, FILE_CURRENT); }
  ~PositionKept() {
    if (Kept) SetFilePointerEx(File, Position, nullptr, FILE_BEGIN);
  }
  PositionKept(const PositionKept&) = delete;
  PositionKept& operator=(const PositionKept&) = delete;

 private:
  HANDLE File;
  LARGE_INTEGER Position{};
  BOOL Kept;
};

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

std::optional<FileStatus> StatusOfNative(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) return std::nullopt;
  FileStatus status;
  status.Kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::File;
  status.Size = Joined64(info.nFileSizeHigh, info.nFileSizeLow);
  const uint64_t written = Joined64(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  status.ModifiedSeconds = UnixSecondsOf(written);
  status.ModifiedFraction = FractionOf(written);
  status.ReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.Identity = {info.dwVolumeSerialNumber, Joined64(info.nFileIndexHigh, info.nFileIndexLow)};
  return status;
}

bool IsReparsePoint(HANDLE file, DWORD* tag) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) return false;
  *tag = info.ReparseTag;
  return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string LastProblem() {
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string problem = length > 0 ? Narrow(std::wstring_view(text, length)) : "error " + std::to_string(error);
  LocalFree(text);
  while (!problem.empty() && (problem.back() == '\n' || problem.back() == '\r' || problem.back() == '.' ||
                              problem.back() == ' '))
    problem.pop_back();
  return problem;
}

std::optional<FileStatus> StatusOf(const std::string& path) {
  const HANDLE file = CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileStatus> status = StatusOfNative(file);
  if (!status) status = FileStatus{};  // there, but no file on a disk: a device
  CloseHandle(file);
  return status;
}

std::optional<std::vector<std::string>> NamesIn(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE listing = FindFirstFileExW(Joined(LongPath(folder), L"*").c_str(), FindExInfoBasic, &found,
                                          FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(listing, &found));
  const DWORD error = GetLastError();
  FindClose(listing);
  SetLastError(error);
  if (error != ERROR_NO_MORE_FILES) return std::nullopt;
  return names;
}

// Each folder on the way from the root, which the long form names as \\?\C:\ or \\?\UNC\server\share\.
bool MakeFolders(const std::string& folder) {
  const std::wstring full = LongPath(folder);
  size_t root = full.rfind(L"\\\\?\\UNC\\", 0) == 0 ? full.find(L'\\', full.find(L'\\', 8) + 1) : 7;
  if (root == std::wstring::npos) root = full.size();
  for (size_t end = full.find(L'\\', root); end != std::wstring::npos; end = full.find(L'\\', end + 1))
    CreateDirectoryW(full.substr(0, end).c_str(), nullptr);
  CreateDirectoryW(full.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(LongPath(path).c_str()); }

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolutePath(const std::string& path) {
  return (!path.empty() && IsPathSeparator(path.front())) || IsDriveLetter(path);
}

std::string LastName(const std::string& path) {
  const size_t start = IsDriveLetter(path) ? 2 : 0;
  std::string trimmed = path;
  while (trimmed.size() > start && IsPathSeparator(trimmed.back())) trimmed.pop_back();
  size_t cut = start;
  for (size_t i = start; i < trimmed.size(); ++i)
    if (IsPathSeparator(trimmed[i])) cut = i + 1;
  return trimmed.substr(cut);
}

std::string FolderOf(const std::string& path) {
  const size_t start = IsDriveLetter(path) ? 2 : 0;
  size_t cut = std::string::npos;
  for (size_t i = start; i < path.size(); ++i)
    if (IsPathSeparator(path[i])) cut = i;
  if (cut == std::string::npos) return start == 2 ? path.substr(0, 2) : ".";
  return path.substr(0, cut == start ? cut + 1 : cut);
}

FileHandle OpenForReading(const std::string& path) {
  return ToHandle(CreateFileW(LongPath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Shared for deletion, so that an interrupt can remove it while it is open.
FileHandle CreateTemporaryBeside(const std::string& path, std::string* created) {
  const std::string folder = FolderOf(path);
  LARGE_INTEGER clock{};
  QueryPerformanceCounter(&clock);
  uint64_t seed = static_cast<uint64_t>(clock.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".mksfx-";
    for (int i = 0; i < 6; ++i, seed = seed * 6364136223846793005u + 1442695040888963407u)
      name += "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
    const std::string candidate = IsPathSeparator(folder.back()) ? folder + name : folder + '\\' + name;
    const HANDLE file = CreateFileW(LongPath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      *created = candidate;
      return ToHandle(file);
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return NoFile;
  }
  return NoFile;
}

int64_t ReadSome(FileHandle file, void* buffer, size_t count) {
  DWORD got = 0;
  if (!::ReadFile(ToNative(file), buffer, static_cast<DWORD>(std::min(count, MostAtOnce)), &got, nullptr))
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return got;
}

int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset) {
  const PositionKept kept(ToNative(file));
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!::ReadFile(ToNative(file), buffer, static_cast<DWORD>(std::min(count, MostAtOnce)), &got, &at))
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

int64_t WriteSome(FileHandle file, const void* data, size_t count) {
  DWORD put = 0;
  if (!WriteFile(ToNative(file), data, static_cast<DWORD>(std::min(count, MostAtOnce)), &put, nullptr)) return -1;
  return put;
}

bool WriteAt(FileHandle file, const void* data, size_t count, uint64_t offset) {
  const PositionKept kept(ToNative(file));
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    if (!WriteFile(ToNative(file), bytes, static_cast<DWORD>(std::min(count, MostAtOnce)), &put, &at) || put == 0)
      return false;
    bytes += put;
    count -= put;
    offset += put;
  }
  return true;
}

int64_t Seek(FileHandle file, int64_t offset, SeekOrigin origin) {
  const DWORD method = origin == SeekOrigin::Start ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(ToNative(file), distance, &position, method)) return -1;
  return position.QuadPart;
}

std::optional<FileStatus> StatusOf(FileHandle file) { return StatusOfNative(ToNative(file)); }

uint32_t SetTimes(FileHandle file, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite) {
  const FILETIME created = ToFileTime(creation);
  const FILETIME accessed = ToFileTime(lastAccess);
  const FILETIME written = ToFileTime(lastWrite);
  if (!SetFileTime(ToNative(file), &created, &accessed, &written)) return 0;
  return TimeCreation | TimeLastAccess | TimeLastWrite;
}

bool SetAttributes(FileHandle file, uint32_t attributes) {
  constexpr uint32_t Kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(ToNative(file), FileBasicInfo, &basic, sizeof basic)) return false;
  const DWORD chosen = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) | (attributes & Kept);
  basic.FileAttributes = chosen == 0 ? FILE_ATTRIBUTE_NORMAL : chosen;
  // Zero times leave the file's times as they are.
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
  return SetFileInformationByHandle(ToNative(file), FileBasicInfo, &basic, sizeof basic);
}

bool Flush(FileHandle file) { return FlushFileBuffers(ToNative(file)); }

bool Close(FileHandle file) { return CloseHandle(ToNative(file)); }

FileHandle OpenNowhere() {
  return ToHandle(CreateFileW(L"NUL", GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The C runtime's argv is in the ANSI code page, which may lack characters of the names given: the UTF-16 command
// line has them all.
std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  const std::unique_ptr<wchar_t*, decltype(&LocalFree)> words(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  std::vector<std::string> arguments;
  for (int i = 1; words && i < count; ++i) arguments.push_back(Narrow(words.get()[i]));
  return arguments;
}

std::string ProgramPath(const char*) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return Narrow(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

std::string CurrentFolder() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, folder.data());
  return length == 0 || length >= needed ? "" : Narrow(std::wstring_view(folder.data(), length));
}

bool ErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

}  // namespace os
