// Output places on POSIX: each folder below the output root opened with openat and O_NOFOLLOW, and a link, FIFO,
// device or socket met there refused.
#include "platform/host/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/host_state.h"
#include "platform/host/posix/descriptors.h"

namespace host {

namespace {

// A folder is opened only to reach what lies in it: no read permission is needed.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

const char* Refusable(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

}  // namespace

struct OutputPlace::Way {
  bool Confined = false;  // below an output root
  int Folder = AT_FDCWD;
  std::string Name;
  std::string Shown;  // the host path as far as it has been followed, for refusals

  // Below the root, refuses what info describes when it is a link or a special file; true when it did.
  bool RefuseUnlessPlain(const struct stat& info) const {
    const char* what = Confined ? Refusable(info.st_mode) : nullptr;
    if (what != nullptr) RefuseMet(Shown, what);
    return what != nullptr;
  }
  bool Stat(struct stat& info) const {
    return fstatat(Folder, Name.c_str(), &info, Confined ? AT_SYMLINK_NOFOLLOW : 0) == 0;
  }
};

OutputPlace::OutputPlace(const char* path) : Held(std::make_unique<Way>()) {
  Way& way = *Held;
  const std::string& root = State().outputRoot;
  if (root.empty()) {
    way.Name = path;
    way.Shown = path;
    return;
  }
  const std::vector<std::string> parts = HostPathParts(path);
  way.Confined = true;
  way.Folder = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  way.Shown = root;
  for (size_t i = 0; way.Folder >= 0 && i + 1 < parts.size(); ++i) {
    way.Shown += "/" + parts[i];
    const int next = openat(way.Folder, parts[i].c_str(), FolderFlags);
    // A folder on the way that could not be opened: refused when it is a link or a special file.
    struct stat info {};
    if (next < 0 && fstatat(way.Folder, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) way.RefuseUnlessPlain(info);
    close(way.Folder);
    way.Folder = next;
  }
  way.Name = parts.empty() ? "." : parts.back();
  if (!parts.empty()) way.Shown += "/" + parts.back();
}

OutputPlace::~OutputPlace() {
  if (Held->Folder >= 0) close(Held->Folder);
}

bool OutputPlace::Reached() const { return Held->Folder >= 0 || Held->Folder == AT_FDCWD; }

std::optional<os::FileStatus> OutputPlace::LookAt(bool refusing) const {
  struct stat info {};
  if (!Held->Stat(info)) return std::nullopt;
  os::FileStatus status = os::StatusFromStat(info);
  if (refusing) Held->RefuseUnlessPlain(info);
  return status;
}

FileHandle OutputPlace::CreateNew() const {
  const int creation = Held->Confined ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
  return os::ToHandle(openat(Held->Folder, Held->Name.c_str(), O_WRONLY | creation | O_CLOEXEC, 0644));
}

bool OutputPlace::Remove() const { return unlinkat(Held->Folder, Held->Name.c_str(), 0) == 0; }

// Never waits on a FIFO, and below the root never opens a link or a special file: opening a device may act on it.
FileHandle OutputPlace::OpenPlain() const {
  struct stat looked {};
  if (!Held->Stat(looked) || Held->RefuseUnlessPlain(looked)) return NoFile;
  const int file =
      openat(Held->Folder, Held->Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (Held->Confined ? O_NOFOLLOW : 0));
  struct stat opened {};
  if (file >= 0 && (fstat(file, &opened) != 0 || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)) {
    close(file);
    return NoFile;
  }
  return os::ToHandle(file);
}

bool OutputPlace::MakeFolder() const {
  if (mkdirat(Held->Folder, Held->Name.c_str(), 0755) == 0) return true;
  if (errno == EEXIST) Look();  // refuses a link or special file in the way by name
  return false;
}

}  // namespace host
