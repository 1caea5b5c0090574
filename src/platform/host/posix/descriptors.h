// POSIX descriptors behind the seam's file handles, and what stat tells as the host's file status.
#pragma once
#include <sys/stat.h>

#include "platform/host/host_files.h"

namespace os {

// Handles are descriptors offset by one, so that no live handle is ever 0 (the work area's "nothing yet").
inline FileHandle ToHandle(int fd) { return fd < 0 ? NoFile : static_cast<FileHandle>(fd) + 1; }
inline int ToDescriptor(FileHandle handle) { return static_cast<int>(handle - 1); }

inline FileStatus StatusFromStat(const struct stat& info) {
  FileStatus status;
  status.Kind = S_ISREG(info.st_mode) ? FileKind::File : S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
  status.Size = static_cast<uint64_t>(info.st_size);
  status.ModifiedSeconds = info.st_mtim.tv_sec;
  status.ModifiedFraction = static_cast<uint32_t>(info.st_mtim.tv_nsec / 100);
  status.ReadOnly = (info.st_mode & S_IWUSR) == 0;
  status.Identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return status;
}

}  // namespace os
