// The host system on POSIX: descriptors, stat, directory streams and the C library's own error texts.
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/host/file_time_units.h"
#include "platform/host/posix/descriptors.h"

namespace os {

std::string LastProblem() { return std::strerror(errno); }

std::optional<FileStatus> StatusOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return StatusFromStat(info);
}

std::optional<std::vector<std::string>> NamesIn(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return std::nullopt;
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int readError = errno;
  closedir(listing);
  errno = readError;
  if (readError != 0) return std::nullopt;
  return names;
}

bool MakeFolders(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return std::filesystem::is_directory(folder, ignored);
}

bool RenameOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string LastName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

FileHandle OpenForReading(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; it means nothing for a regular file.
  return ToHandle(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

FileHandle CreateTemporaryBeside(const std::string& path, std::string* created) {
  std::string name = FolderOf(path) + "/.mksfx-XXXXXX";
  const int file = mkstemp(name.data());
  if (file < 0) return NoFile;
  // mkstemp creates the file private; give it the permissions an ordinary new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(file, 0666 & ~mask) != 0) {
    const int error = errno;
    close(file);
    unlink(name.c_str());
    errno = error;
    return NoFile;
  }
  *created = name;
  return ToHandle(file);
}

int64_t ReadSome(FileHandle file, void* buffer, size_t count) {
  for (;;) {
    const ssize_t got = read(ToDescriptor(file), buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(ToDescriptor(file), buffer, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

int64_t WriteSome(FileHandle file, const void* data, size_t count) {
  for (;;) {
    const ssize_t put = write(ToDescriptor(file), data, count);
    if (put >= 0 || errno != EINTR) return put;
  }
}

bool WriteAt(FileHandle file, const void* data, size_t count, uint64_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t put = pwrite(ToDescriptor(file), bytes, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<size_t>(put);
    offset += static_cast<uint64_t>(put);
  }
  return true;
}

int64_t Seek(FileHandle file, int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  return lseek(ToDescriptor(file), offset, whence);
}

std::optional<FileStatus> StatusOf(FileHandle file) {
  struct stat info {};
  if (fstat(ToDescriptor(file), &info) != 0) return std::nullopt;
  return StatusFromStat(info);
}

// POSIX keeps no creation time, so only the other two are set and reported.
uint32_t SetTimes(FileHandle file, uint64_t /*creation*/, uint64_t lastAccess, uint64_t lastWrite) {
  auto toTimespec = [](uint64_t fileTime) {
    timespec value{};
    value.tv_sec = static_cast<time_t>(UnixSecondsOf(fileTime));
    value.tv_nsec = static_cast<long>(FractionOf(fileTime)) * 100;
    return value;
  };
  const timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
  if (futimens(ToDescriptor(file), times) != 0) return 0;
  return TimeLastAccess | TimeLastWrite;
}

// Only the read-only bit has a POSIX counterpart, the write permissions; hidden, system and archive leave no trace.
bool SetAttributes(FileHandle file, uint32_t attributes) {
  struct stat info {};
  if (fstat(ToDescriptor(file), &info) != 0) return false;
  const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
  const mode_t mode = info.st_mode & 07777;
  return fchmod(ToDescriptor(file), (attributes & AttributeReadOnly) ? (mode & ~writable) : (mode | S_IWUSR)) == 0;
}

bool Flush(FileHandle file) { return fsync(ToDescriptor(file)) == 0; }

bool Close(FileHandle file) { return close(ToDescriptor(file)) == 0; }

FileHandle OpenNowhere() { return ToHandle(open("/dev/null", O_WRONLY | O_CLOEXEC)); }

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string ProgramPath(const char* invokedAs) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<size_t>(length));
  return invokedAs != nullptr ? invokedAs : "";
}

std::string CurrentFolder() {
  char real[4096];
  return getcwd(real, sizeof real) == nullptr ? "" : real;
}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// A POSIX terminal shows the locale's charset, which host text already is.
void ShowHostTextOnTerminal() {}

}  // namespace os
