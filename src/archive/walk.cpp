// The walk over the appended archive: set-up, the header loop, both passes, and the end of the walk.
#include "archive/walk.h"

#include <cstring>

#include "archive/command.h"
#include "archive/entry_data.h"
#include "archive/entry_header.h"
#include "archive/extract.h"
#include "archive/volume.h"
#include "format/crc16.h"
#include "settings/question.h"
#include "settings/setup_script.h"
#include "state/errors.h"
#include "state/work_area.h"

namespace {

enum class Step { Next, Stop };

void ReleaseHeader() {
  if (Work->HeaderBuffer != nullptr) ReleaseMemory(Work->HeaderBuffer);
  Work->HeaderBuffer = nullptr;
}

void CloseArchive() {
  if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
  Work->ArchiveFile = NoFile;
}

bool NameIs(const char* name) { return std::strcmp(Work->EntryName, name) == 0; }

// The "!" and "$" entries are captured as text in the scan; every other entry's data is passed over.
Step ScanEntry() {
  CheckAccumulator ^= Work->Entry.DataCrc;
  const uint8_t mode = CaptureModeOfEntry();
  if (mode == CaptureNone) return SkipEntryData() ? Step::Next : Step::Stop;
  if (!CaptureEntryText(mode)) return Step::Stop;
  if (mode == CapturePrompt) AskQuestion();
  if (mode == CaptureScript) RunSetupScript();
  return Step::Next;
}

// The installer's own entries are never written out; every other entry is.
Step ExtractEntry() {
  const bool goOn = CaptureModeOfEntry() != CaptureNone ? SkipEntryData() : ExtractCurrentEntry();
  return goOn ? Step::Next : Step::Stop;
}

}  // namespace

uint8_t CaptureModeOfEntry() { return NameIs("!") ? CapturePrompt : NameIs("$") ? CaptureScript : CaptureNone; }

bool CaptureEntryText(uint8_t mode) {
  Work->CaptureMode = mode;
  Work->OutputFile = NoFile;
  bool captured = DecodeEntryData() && Work->ErrorFlag == 0;
  // A damaged question or script could ask anything or set another directory or command: the text is
  // acted on only when the crc of all its bytes matches.
  if (captured && Work->RunningCrc != Work->Entry.DataCrc) {
    ReportFailure(MsgCrcError, Work->ModulePath);
    captured = false;
  }
  Work->CaptureMode = CaptureNone;
  return captured;
}

bool OpenArchive() {
  Work->ArchiveFile = OpenFileForReading(Work->ModulePath);
  if (!IsOpenFile(Work->ArchiveFile)) {
    Work->ArchiveFile = NoFile;
    return ReportOpenError(Work->ModulePath);
  }
  Work->ArchiveLength = static_cast<uint32_t>(SeekFile(Work->ArchiveFile, 0, SeekOrigin::End));
  const int32_t start = SeekFile(Work->ArchiveFile, Work->Settings.ArchiveOffset, SeekOrigin::Start);
  if (start == -1) return ReportReadError();
  if (static_cast<uint32_t>(start) > Work->ArchiveLength) return ReportUnexpectedEof();
  return true;
}

void ReadCheckWord() {
  if ((Work->Settings.SettingsFlags & FlagCheckWord) == 0) return;
  uint8_t word[2] = {};
  ReadFile(Work->ArchiveFile, word, sizeof word);
  Work->CheckWord = ReadU16(word);
}

bool WalkArchive(WindowHandle dialog, Pass pass) {
  Work->DialogWindow = dialog;
  Work->ErrorFlag = 0;
  if (!OpenArchive()) {
    CloseArchive();
    return false;
  }
  QueryMaxComponentLength();
  ReadCheckWord();
  BuildCrcTable(Work->CrcTable);
  CheckAccumulator = 0;

  for (;;) {
    ReleaseHeader();
    if (ReadEntryHeader() != HeaderResult::Entry) break;
    const Step step = pass == Pass::Scan ? ScanEntry() : ExtractEntry();
    if (step == Step::Stop) break;
  }

  CloseArchive();
  if (pass == Pass::Scan && Work->ErrorFlag == 0 && (Work->Settings.SettingsFlags & FlagCheckWord) &&
      CheckAccumulator != Work->CheckWord) {
    ReportFailure(MsgTamperedData, Work->ModulePath);
  }
  if (pass == Pass::Extract && Work->ErrorFlag == 0 && Work->Settings.Command[0] != 0) StartSetupCommand();
  ReleaseHeader();
  return Work->ErrorFlag == 0;
}
