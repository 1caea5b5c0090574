// Output files, folders, attributes and times at the core's output paths, each reached through an output place:
// existing files are unlinked before they are replaced, only this run's files are ever deleted.
#include <optional>

#include "platform/host/file_time_units.h"
#include "platform/host/host_state.h"
#include "platform/host/output_place.h"
#include "platform/platform.h"

namespace {

// What Windows reports for a plain file that was written: the archive bit.
constexpr uint32_t AttributeArchive = 0x20;

}  // namespace

namespace host {

void RefuseMet(const std::string& shown, const char* what) {
  HostState& state = State();
  ++state.refusals;
  if (state.refusalHook) state.refusalHook(shown, what);
}

}  // namespace host

// An existing file is unlinked before its replacement is created, so that a hard link to it is broken rather than
// written through; a read-only one refuses to be replaced, as on Windows, even for a user (root) whom POSIX would
// let write.
FileHandle CreateOutputFile(const char* path) {
  host::HostState& state = host::State();
  if (state.discardOutput) return os::OpenNowhere();
  const host::OutputPlace place(path);
  if (!place.Reached()) return NoFile;
  if (const std::optional<os::FileStatus> there = place.Look()) {
    const bool file = there->Kind == os::FileKind::File;
    // A caller's own path may be a device such as /dev/null, which is written as it is.
    const bool refused = there->Kind == os::FileKind::Other && !state.outputRoot.empty();
    if (refused || there->Kind == os::FileKind::Folder || (file && there->ReadOnly)) return NoFile;
    if (file && !place.Remove()) return NoFile;
  }
  const FileHandle file = place.CreateNew();
  if (!IsOpenFile(file)) return NoFile;
  if (const std::optional<os::FileStatus> created = os::StatusOf(file)) state.createdIdentities.insert(created->Identity);
  ++state.createdFiles;
  return file;
}

// Only a file that this run created is deleted: what stands at the path now may be something else.
bool DeleteFileAt(const char* path) {
  const host::HostState& state = host::State();
  if (state.discardOutput) return true;
  const host::OutputPlace place(path);
  if (!place.Reached()) return false;
  const std::optional<os::FileStatus> there = place.LookWithoutRefusing();
  if (!there || there->Kind != os::FileKind::File || state.createdIdentities.count(there->Identity) == 0) return false;
  return place.Remove();
}

// A folder, and the read-only bit; a link or a special file is refused and reads as nothing there, so that no file
// is ever opened through it.
uint32_t GetFileAttributesAt(const char* path) {
  if (host::State().discardOutput) return NoAttributes;
  const host::OutputPlace place(path);
  const std::optional<os::FileStatus> there = place.Reached() ? place.Look() : std::nullopt;
  if (!there || (there->Kind == os::FileKind::Other && !host::State().outputRoot.empty())) return NoAttributes;
  if (there->Kind == os::FileKind::Folder) return AttributeDirectory;
  return there->ReadOnly ? AttributeReadOnly : AttributeArchive;
}

bool SetFileAttributesAt(const char* path, uint32_t attributes) {
  if (host::State().discardOutput) return true;
  const host::OutputPlace place(path);
  const FileHandle file = place.Reached() ? place.OpenPlain() : NoFile;
  if (!IsOpenFile(file)) return false;
  const bool set = os::SetAttributes(file, attributes);
  os::Close(file);
  return set;
}

// A name already there is no failure to report, unless it is a link or a special file.
bool CreateFolder(const char* path) {
  if (host::State().discardOutput) return true;
  const host::OutputPlace place(path);
  return place.Reached() && place.MakeFolder();
}

ExistingTime ReadLastWriteTime(const char* path, uint64_t* fileTime) {
  const host::OutputPlace place(path);
  const FileHandle file = place.Reached() ? place.OpenPlain() : NoFile;
  if (!IsOpenFile(file)) return ExistingTime::Unopened;
  const std::optional<os::FileStatus> status = os::StatusOf(file);
  os::Close(file);
  if (!status) return ExistingTime::Unreadable;
  // CreateFileA cannot open a directory this way; the host must not either.
  if (status->Kind == os::FileKind::Folder) return ExistingTime::Unopened;
  const std::optional<uint64_t> modified = os::FileTimeOf(status->ModifiedSeconds, status->ModifiedFraction);
  if (!modified) return ExistingTime::Unreadable;
  *fileTime = *modified;
  return ExistingTime::Read;
}

uint32_t SetOutputFileTimes(FileHandle file, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite) {
  return os::SetTimes(file, creation, lastAccess, lastWrite);
}
