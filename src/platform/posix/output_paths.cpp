// Host output paths: files, folders and attributes at a path, each folder below the output root opened without
// following a link, and a link, FIFO, device or socket met there refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/posix/host_state.h"

namespace {

// What Windows reports for a plain file that was written: the archive bit.
constexpr uint32_t AttributeArchive = 0x20;
// A folder is opened only to reach what lies in it: no read permission is needed.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

const char* Refusable(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

void Refuse(const std::string& met, const char* what) {
  host::HostState& state = host::State();
  ++state.refusals;
  if (state.refusalHook) state.refusalHook(met, what);
}

// The folder that holds an output path, and the path's last name in it. Below the output root every folder on
// the way is opened by itself, without following a link, so that nothing an installer names can lead out of the
// root, and a link or a special file met there is refused; the root itself is the user's choice and is followed.
// Without a root the path is the caller's own and is used as it stands.
class OutputPlace {
 public:
  explicit OutputPlace(const char* path) {
    const std::string& root = host::State().outputRoot;
    if (root.empty()) {
      Name = path;
      Shown = path;
      return;
    }
    const std::vector<std::string> parts = host::HostPathParts(path);
    Confined = true;
    Folder = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Shown = root;
    for (size_t i = 0; Folder >= 0 && i + 1 < parts.size(); ++i) {
      Shown += "/" + parts[i];
      const int next = openat(Folder, parts[i].c_str(), FolderFlags);
      if (next < 0) RefuseWhatIsAt(parts[i].c_str());
      close(Folder);
      Folder = next;
    }
    Name = parts.empty() ? "." : parts.back();
    if (!parts.empty()) Shown += "/" + parts.back();
  }
  ~OutputPlace() {
    if (Folder >= 0) close(Folder);
  }
  OutputPlace(const OutputPlace&) = delete;
  OutputPlace& operator=(const OutputPlace&) = delete;

  // False when a folder on the way is missing, no folder, or refused.
  bool Reached() const { return Folder >= 0 || Folder == AT_FDCWD; }
  // What is at the last name (below the root, the name itself); false when nothing is.
  bool Look(struct stat& info) const {
    return fstatat(Folder, Name.c_str(), &info, Confined ? AT_SYMLINK_NOFOLLOW : 0) == 0;
  }
  // Below the root, refuses what info describes when it is a link or a special file; true when it did.
  bool RefuseUnlessPlain(const struct stat& info) const {
    const char* what = Confined ? Refusable(info.st_mode) : nullptr;
    if (what != nullptr) Refuse(Shown, what);
    return what != nullptr;
  }
  // Opens what is at the last name for reading, never waiting on a FIFO, and below the root never a link or a
  // special file (which are refused): opening a device may act on it. The file opened is the one looked at.
  int OpenPlain() const {
    struct stat looked {};
    if (!Look(looked) || RefuseUnlessPlain(looked)) return -1;
    const int file = openat(Folder, Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (Confined ? O_NOFOLLOW : 0));
    struct stat opened {};
    if (file >= 0 && (fstat(file, &opened) != 0 || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)) {
      close(file);
      return -1;
    }
    return file;
  }

  bool Confined = false;  // below an output root
  int Folder = AT_FDCWD;
  std::string Name;

 private:
  // A folder on the way that could not be opened: refused when it is a link or a special file.
  void RefuseWhatIsAt(const char* name) {
    struct stat info {};
    if (fstatat(Folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) RefuseUnlessPlain(info);
  }

  std::string Shown;  // the host path as far as it has been followed, for refusals
};

}  // namespace

namespace host {

int OpenOutputPathForReading(const char* path) {
  const OutputPlace place(path);
  return place.Reached() ? place.OpenPlain() : -1;
}

}  // namespace host

// An existing file is unlinked before its replacement is created, so that a hard link to it is broken rather than
// written through; a read-only one refuses to be replaced, as on Windows, even for a user (root) whom POSIX would
// let write. Below the root the new file must be new; a caller's own path may name a device such as /dev/null.
FileHandle CreateOutputFile(const char* path) {
  host::HostState& state = host::State();
  if (state.discardOutput) return host::ToHandle(open("/dev/null", O_WRONLY | O_CLOEXEC));
  const OutputPlace place(path);
  if (!place.Reached()) return NoFile;
  struct stat info {};
  if (place.Look(info)) {
    const bool file = S_ISREG(info.st_mode);
    if (place.RefuseUnlessPlain(info) || S_ISDIR(info.st_mode) || (file && (info.st_mode & S_IWUSR) == 0)) return NoFile;
    if (file && unlinkat(place.Folder, place.Name.c_str(), 0) != 0) return NoFile;
  }
  const int creation = place.Confined ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
  const int file = openat(place.Folder, place.Name.c_str(), O_WRONLY | creation | O_CLOEXEC, 0644);
  if (file < 0) return NoFile;
  if (fstat(file, &info) == 0) state.createdIdentities.insert({info.st_dev, info.st_ino});
  ++state.createdFiles;
  return host::ToHandle(file);
}

// Only a file that this run created is deleted: what stands at the path now may be something else.
bool DeleteFileAt(const char* path) {
  const host::HostState& state = host::State();
  if (state.discardOutput) return true;
  const OutputPlace place(path);
  struct stat info {};
  if (!place.Reached() || !place.Look(info) || !S_ISREG(info.st_mode) ||
      state.createdIdentities.count({info.st_dev, info.st_ino}) == 0)
    return false;
  return unlinkat(place.Folder, place.Name.c_str(), 0) == 0;
}

// A folder, and the read-only bit mapped to the owner's write permission; a link or a special file is refused and
// reads as nothing there, so that no file is ever opened through it.
uint32_t GetFileAttributesAt(const char* path) {
  if (host::State().discardOutput) return NoAttributes;
  const OutputPlace place(path);
  struct stat info {};
  if (!place.Reached() || !place.Look(info) || place.RefuseUnlessPlain(info)) return NoAttributes;
  if (S_ISDIR(info.st_mode)) return AttributeDirectory;
  return (info.st_mode & S_IWUSR) == 0 ? AttributeReadOnly : AttributeArchive;
}

// Only the read-only bit has a POSIX counterpart; hidden, system and archive leave no trace.
bool SetFileAttributesAt(const char* path, uint32_t attributes) {
  if (host::State().discardOutput) return true;
  const OutputPlace place(path);
  const int file = place.Reached() ? place.OpenPlain() : -1;
  if (file < 0) return false;
  struct stat info {};
  bool set = false;
  if (fstat(file, &info) == 0) {
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    const mode_t mode = info.st_mode & 07777;
    set = fchmod(file, (attributes & AttributeReadOnly) ? (mode & ~writable) : (mode | S_IWUSR)) == 0;
  }
  close(file);
  return set;
}

// A name already there is no failure to report, unless it is a link or a special file.
bool CreateFolder(const char* path) {
  if (host::State().discardOutput) return true;
  const OutputPlace place(path);
  if (!place.Reached()) return false;
  if (mkdirat(place.Folder, place.Name.c_str(), 0755) == 0) return true;
  struct stat info {};
  if (errno == EEXIST && place.Look(info)) place.RefuseUnlessPlain(info);
  return false;
}
