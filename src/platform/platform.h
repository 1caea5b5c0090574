// The seam between the core and the operating system: every service the core needs, as plain functions.
#pragma once
#include <cstdint>

// A file handle; NoFile (-1) means none, 0 is also never a live handle.
using FileHandle = intptr_t;
inline constexpr FileHandle NoFile = -1;
using WindowHandle = void*;
using ModuleHandle = void*;

inline bool IsOpenFile(FileHandle handle) { return handle != 0 && handle != NoFile; }

// ---- the installer's own file (read only; _lopen family on Win32) ----
enum class SeekOrigin { Start, Current, End };
FileHandle OpenFileForReading(const char* path);
// Returns the new position, or -1 when the seek fails.
int32_t SeekFile(FileHandle file, int32_t offset, SeekOrigin origin);
// Returns the number of bytes read, or -1 on failure.
int32_t ReadFile(FileHandle file, void* buffer, uint32_t count);
void CloseReadFile(FileHandle file);

// ---- output files (CreateFileA family on Win32) ----
FileHandle CreateOutputFile(const char* path);
// Returns false when the call fails; written receives the count the system accepted.
bool WriteOutputFile(FileHandle file, const void* data, uint32_t length, uint32_t* written);
bool CloseOutputFile(FileHandle file);
bool DeleteFileAt(const char* path);

// ---- attributes and times of files at a path (GetFileAttributesA, GetFileTime, SetFileTime on Win32) ----
inline constexpr uint32_t NoAttributes = 0xFFFFFFFF;  // nothing at the path (INVALID_FILE_ATTRIBUTES)
inline constexpr uint32_t AttributeReadOnly = 0x01;
inline constexpr uint32_t AttributeDirectory = 0x10;
inline constexpr uint32_t AttributeNormal = 0x80;
// The attribute bits of what is at path, or NoAttributes.
uint32_t GetFileAttributesAt(const char* path);
bool SetFileAttributesAt(const char* path, uint32_t attributes);

// File times are FILETIME values: 100-ns intervals since 1601-01-01 UTC.
inline constexpr uint64_t FileTimeTicksPerSecond = 10000000;
inline constexpr uint64_t FileTimeSecondsBefore1970 = 11644473600;  // 369 years, 89 of them leap years
inline constexpr uint64_t UnixEpochFileTime = FileTimeSecondsBefore1970 * FileTimeTicksPerSecond;
enum TimeKinds : uint32_t { TimeCreation = 1, TimeLastAccess = 2, TimeLastWrite = 4 };
// Sets the three times of an open output file; returns the TimeKinds it could set (a file system that keeps
// no creation time says so by leaving TimeCreation out).
uint32_t SetOutputFileTimes(FileHandle file, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite);
enum class ExistingTime { Unopened, Unreadable, Read };
// Opens the file at path for reading (sharing reads and writes) and reads its last write time.
ExistingTime ReadLastWriteTime(const char* path, uint64_t* fileTime);

// A UTC calendar record with the fields of the platform's SYSTEMTIME, in its order; day of week 0 = Sunday.
struct CalendarRecord {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
// FileTimeToSystemTime and SystemTimeToFileTime: false when the platform refuses the value.
bool FileTimeToCalendar(uint64_t fileTime, CalendarRecord* record);
bool CalendarToFileTime(const CalendarRecord* record, uint64_t* fileTime);

// ---- memory (zero-initialised local heap) ----
void* AllocateZeroed(uint32_t size);
void ReleaseMemory(void* block);

// ---- process and system ----
uint32_t GetModulePath(ModuleHandle module, char* buffer, uint32_t capacity);
// False also when the query itself fails.
bool IsRunningOnWin32s();
uint32_t GetCurrentDirectoryPath(char* buffer, uint32_t capacity);
uint32_t GetWindowsDirectoryPath(char* buffer, uint32_t capacity);
uint32_t GetSystemDirectoryPath(char* buffer, uint32_t capacity);
enum class ShellFolder { ProgramFiles, LocalAppData };
// The folder as the shell names it for this program (SHGetFolderPathA): on 64-bit Windows a 32-bit program is
// given the 32-bit program folder. The length copied, the size needed when it does not fit, 0 when there is none.
uint32_t GetShellFolderPath(ShellFolder folder, char* buffer, uint32_t capacity);
// As GetEnvironmentVariableA: the length copied, the size needed when capacity is too small, 0 when unset.
uint32_t GetEnvironmentValue(const char* name, char* buffer, uint32_t capacity);
// As SearchPathA with the default search order: the length of the found path, or the size needed, or 0.
uint32_t SearchFilePath(const char* fileName, char* buffer, uint32_t capacity);
bool CreateFolder(const char* path);
// Maximum file-name component length of the volume at root ("C:\"), or of the current one when root is null;
// 0 when the query fails.
uint32_t GetMaxComponentLength(const char* root);
bool IsLeadByte(uint8_t byte);
// The name part of path as the platform presents it (GetFileTitleA); false when it gives none or it does not fit.
bool GetFileTitleOf(const char* path, char* buffer, uint32_t capacity);
// Starts program through the shell with its default action (ShellExecuteA); parameters may be null.
// Nothing is reported: a command that cannot be started fails quietly.
void StartCommand(WindowHandle owner, const char* program, const char* parameters, const char* directory);
[[noreturn]] void EndProcess(int status);
// True where the host tools read an installer from anywhere: there a stream that needs bits beyond its entry's
// data and an archive without its end marker are damage, and an entry whose existing file is kept is still
// decoded (into nowhere), so that every entry meets the window the installer would have left. The installer
// trusts the archive it carries: its build (SFX_INSTALLER) leaves all of that out.
#ifdef SFX_INSTALLER
constexpr bool ReadingStrictly() { return false; }
#else
bool ReadingStrictly();
#endif

// ---- user interface ----
// What a message box is, which also fixes how it looks and what it may answer: a caller that needs to know what
// the core asked (the host tools answer the questions) looks at the kind, never at the text.
enum class MessageKind {
  Error,              // a failure, mostly "\"path\" message": error icon, OK
  ArchiveQuestion,    // the question of the archive's "!" entry: question icon, Yes and No
  OverwriteQuestion,  // "\"path\" Overwrite?" for an existing file: question icon, Yes, No and Cancel
  Warning,            // the install dialog's "Invalid directory": warning icon, OK
};
enum class MessageAnswer { Ok, Yes, No, Cancel };
MessageAnswer ShowMessageBox(WindowHandle owner, const char* text, const char* caption, MessageKind kind);
// Sets the text of one of the dialog's controls, by its id in platform/resource_ids.h.
void SetControlText(WindowHandle dialog, int controlId, const char* text);
// Handles every message waiting in the thread's queue, giving dialog messages to the dialog first.
void PumpMessages(WindowHandle dialog);
// Shows the install dialog modally; returns its result, or -1 when it cannot be created.
intptr_t RunInstallDialog();
