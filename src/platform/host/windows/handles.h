// Windows handles behind the seam's file handles, and what a handle tells as the host's file status.
#pragma once
#include <windows.h>

#include <optional>

#include "platform/host/host_files.h"

namespace os {

inline FileHandle ToHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? NoFile : reinterpret_cast<FileHandle>(handle);
}
inline HANDLE ToNative(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Opened files stay open to others, as on POSIX, where nothing locks a file.
inline constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline uint64_t Joined64(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

// What the open file is; nothing when the system will not tell. A console or a pipe is no file on a disk.
std::optional<FileStatus> StatusOfNative(HANDLE file);

// Whether the open file is a reparse point (a symbolic link or junction, opened as itself), and its tag.
bool IsReparsePoint(HANDLE file, DWORD* tag);

}  // namespace os
