// Host attributes: a directory, and the read-only bit mapped to the owner's write permission.
#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/host_state.h"

namespace {
// What Windows reports for a plain file that was written: the archive bit.
constexpr uint32_t AttributeArchive = 0x20;
}  // namespace

uint32_t GetFileAttributesAt(const char* path) {
  if (host::State().discardOutput) return NoAttributes;
  struct stat info {};
  if (stat(host::HostPath(path).c_str(), &info) != 0) return NoAttributes;
  if (S_ISDIR(info.st_mode)) return AttributeDirectory;
  return (info.st_mode & S_IWUSR) == 0 ? AttributeReadOnly : AttributeArchive;
}

// Only the read-only bit has a POSIX counterpart; hidden, system and archive leave no trace.
bool SetFileAttributesAt(const char* path, uint32_t attributes) {
  if (host::State().discardOutput) return true;
  const std::string hostPath = host::HostPath(path);
  struct stat info {};
  if (stat(hostPath.c_str(), &info) != 0) return false;
  const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
  mode_t mode = info.st_mode & 07777;
  mode = (attributes & AttributeReadOnly) ? (mode & ~writable) : (mode | S_IWUSR);
  return chmod(hostPath.c_str(), mode) == 0;
}
