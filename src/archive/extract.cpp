// Entry extraction: one entry of the extract pass onto disk, with the overwrite policy, times and attributes.
#include "archive/extract.h"

#include "archive/entry_data.h"
#include "format/format.h"
#include "paths/display.h"
#include "paths/folders.h"
#include "paths/join.h"
#include "paths/sanitise.h"
#include "paths/separators.h"
#include "platform/resource_ids.h"
#include "state/errors.h"
#include "state/work_area.h"
#include "timestamps/filetime.h"
#include "timestamps/time_zone.h"

namespace {

constexpr uint32_t DisplayMaximum = 32;

// OutputPath from the destination and the entry's name, legal for the volume, shown, with its folders made.
void PrepareOutputPath() {
  WorkArea& w = *Work;
  JoinDestination(w.OutputPath, sizeof w.OutputPath, w.DestinationDir, w.EntryName, sizeof w.EntryName);
  NormaliseSeparators(w.OutputPath, '/');
  // A drive prefix keeps its colon.
  SanitisePath(w.OutputPath + (HasDrive(w.OutputPath) ? 2 : 0), NameModeFor(MaxComponentLength));
  ShortenForDisplay(w.ScratchText, w.OutputPath, DisplayMaximum);
  SetControlText(w.DialogWindow, IDC_FILE_LABEL, w.ScratchText);
  SetControlText(w.DialogWindow, IDC_PROGRESS_LABEL, "Extract... 0%");
  CreateFolders(w.OutputPath);
}

// What to do with a file that is already there (attributes), given the entry's time stamp.
MessageAnswer DecideOverwrite(uint32_t attributes, uint32_t entryTime) {
  WorkArea& w = *Work;
  const uint32_t existingTime = ExistingFileTime(w.OutputPath);
  FormatPathMessage("Overwrite?", w.OutputPath);
  MessageAnswer answer = MessageAnswer::Yes;
  if (SkipNotOlder && existingTime >= entryTime) {
    answer = MessageAnswer::No;
  } else if (!OverwriteWithoutAsking) {
    answer = ShowMessageBox(w.DialogWindow, w.ScratchText, w.WindowTitle, MessageKind::OverwriteQuestion);
  }
  // Clearing the attributes lets a read-only file be replaced.
  if (answer == MessageAnswer::Yes && w.Settings.RestoreAttributes != 0 && (attributes & AttributeDirectory) == 0)
    SetFileAttributesAt(w.OutputPath, AttributeNormal);
  return answer;
}

void SetEntryTimes() {
  WorkArea& w = *Work;
  EntryHeader& entry = w.Entry;
  if (RunningOnWin32s) {
    ApplyTimeZone(&entry.CreationTime);
    ApplyTimeZone(&entry.WriteTime);
    ApplyTimeZone(&entry.AccessTime);
  }
  uint64_t creation = 0;
  uint64_t lastWrite = 0;
  uint64_t lastAccess = 0;
  UnixToFileTime(entry.CreationTime, &creation);
  UnixToFileTime(entry.WriteTime, &lastWrite);
  UnixToFileTime(entry.AccessTime, &lastAccess);
  SetOutputFileTimes(w.OutputFile, creation, lastAccess, lastWrite);
}

// An entry whose existing file is kept. Where reading strictly, its data is decoded into nowhere rather than
// skipped: an entry may match into what earlier entries left in the window, so every entry is decoded in order,
// as the installer decodes them when it replaces files.
bool PassOverEntryData() {
  if (!ReadingStrictly()) return SkipEntryData();
  Work->OutputFile = NoFile;
  return DecodeEntryData();
}

}  // namespace

bool ExtractCurrentEntry() {
  WorkArea& w = *Work;
  EntryHeader& entry = w.Entry;
  const bool directory = MethodChar(entry) == MethodDirectory;
  PrepareOutputPath();

  if (RunningOnWin32s) ApplyTimeZone(&entry.TimeStamp);
  const uint32_t attributes = directory ? NoAttributes : GetFileAttributesAt(w.OutputPath);
  if (attributes != NoAttributes) {
    const MessageAnswer answer = DecideOverwrite(attributes, entry.TimeStamp);
    if (answer == MessageAnswer::Cancel) {
      w.ErrorFlag = 1;
      return false;
    }
    if (answer == MessageAnswer::No) return PassOverEntryData();
  }
  if (!directory) {
    w.OutputFile = CreateOutputFile(w.OutputPath);
    if (!IsOpenFile(w.OutputFile)) {
      w.OutputFile = NoFile;
      return ReportOpenError(w.OutputPath);
    }
  }
  // The data is written in full before a damaged archive position ends the walk.
  const bool positioned = DecodeEntryData();
  if (directory) return positioned;

  SetEntryTimes();
  const bool closed = CloseOutputFile(w.OutputFile);
  w.OutputFile = NoFile;
  const char* fault = !closed ? MsgCloseError : w.RunningCrc != entry.DataCrc ? MsgCrcError : nullptr;
  if (fault != nullptr) {
    // A faulty file does not stay behind. A position that could not be reached has had its one message.
    DeleteFileAt(w.OutputPath);
    if (positioned) ReportFailure(fault, w.OutputPath);
    return false;
  }
  if (w.Settings.RestoreAttributes != 0) SetFileAttributesAt(w.OutputPath, entry.Attributes);
  return positioned;
}
