// The host system as the host tools see it: files, folders, paths and the process, in host text (UTF-8 on
// Windows), through the system's own calls: posix/ and windows/ implement it.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace os {

// One file on its machine: two paths, or a path and a hard link, name the same file exactly when these are equal.
struct FileIdentity {
  uint64_t Volume = 0;
  uint64_t Index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

enum class FileKind { File, Folder, Other };

struct FileStatus {
  FileKind Kind = FileKind::Other;
  uint64_t Size = 0;
  int64_t ModifiedSeconds = 0;    // UnixSeconds; negative before 1970
  uint32_t ModifiedFraction = 0;  // 100-ns units
  bool ReadOnly = false;          // POSIX: the owner may not write; Windows: the read-only attribute
  FileIdentity Identity;
};

// Why the last call here failed, in the system's words (strerror, FormatMessage).
std::string LastProblem();

// ---- paths ----
// What is at path, links followed; nothing when it cannot be looked at (LastProblem says why).
std::optional<FileStatus> StatusOf(const std::string& path);
// The names in a folder, "." and ".." left out, in the order the system gives; nothing when it cannot be read.
std::optional<std::vector<std::string>> NamesIn(const std::string& folder);
// Creates the folder and those above it that are missing; false unless a folder is there afterwards.
bool MakeFolders(const std::string& folder);
// Puts the file at from in place of the one at to (renames over it); false when the system refuses.
bool RenameOver(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
char PathSeparator();
bool IsPathSeparator(char c);
// Whether path names a place without the current folder's help ("/x"; "C:\x", "\\server\share", "\x").
bool IsAbsolutePath(const std::string& path);
// The last name of path, separators at its end ignored; "" for a root ("/", "C:\", "C:").
std::string LastName(const std::string& path);
// The folder that holds path: "." when it names none.
std::string FolderOf(const std::string& path);

// ---- files, by the seam's handles (NoFile when none) ----
// Opens for reading, following links; never waits on a FIFO.
FileHandle OpenForReading(const std::string& path);
// Creates a new, empty file for reading and writing in the folder that holds path, under a hidden name of its own
// (".mksfx-" and letters), with the permissions any new file gets there; *created receives its path.
FileHandle CreateTemporaryBeside(const std::string& path, std::string* created);
// The bytes read (0 at the end), or -1.
int64_t ReadSome(FileHandle file, void* buffer, size_t count);
int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset);
// The bytes written, or -1.
int64_t WriteSome(FileHandle file, const void* data, size_t count);
bool WriteAt(FileHandle file, const void* data, size_t count, uint64_t offset);
// The new position, or -1.
int64_t Seek(FileHandle file, int64_t offset, SeekOrigin origin);
std::optional<FileStatus> StatusOf(FileHandle file);
// Sets the times (FILETIME values) the system keeps; returns the TimeKinds it set.
uint32_t SetTimes(FileHandle file, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite);
// The attribute bits the system keeps of the seam's (read-only on POSIX; read-only, hidden, system and archive on
// Windows).
bool SetAttributes(FileHandle file, uint32_t attributes);
bool Flush(FileHandle file);
bool Close(FileHandle file);
// A file that takes every byte written and keeps none.
FileHandle OpenNowhere();

// ---- the process ----
// The arguments after the program's name, in host text (Windows gives them as UTF-16).
std::vector<std::string> Arguments(int argc, char** argv);
// The running program's own path (invokedAs, argv[0], where the system cannot tell).
std::string ProgramPath(const char* invokedAs);
std::string CurrentFolder();
// Whether standard error is a terminal (a console on Windows).
bool ErrorIsTerminal();
// Makes std::cout and std::cerr show host text on a terminal as it is meant (Windows: as UTF-16 on a console).
void ShowHostTextOnTerminal();

}  // namespace os
