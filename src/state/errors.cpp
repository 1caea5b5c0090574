// The error message box, the archive's failure reports and the fatal abort.
#include "state/errors.h"

#include "common/text.h"
#include "state/work_area.h"

void FormatPathMessage(const char* message, const char* path) {
  char* text = Work->ScratchText;
  CopyText(text, "\"", sizeof Work->ScratchText);
  AppendText(text, path, sizeof Work->ScratchText);
  AppendText(text, "\" ", sizeof Work->ScratchText);
  AppendText(text, message, sizeof Work->ScratchText);
}

void ShowError(const char* message, const char* path) {
  FormatPathMessage(message, path);
  ShowMessageBox(Work->DialogWindow, Work->ScratchText, Work->WindowTitle, MessageKind::Error);
}

bool ReportFailure(const char* message, const char* path) {
  ShowError(message, path);
  Work->ErrorFlag = 1;
  return false;
}

bool ReportReadError() { return ReportFailure(MsgReadError, Work->ModulePath); }
bool ReportUnexpectedEof() { return ReportFailure(MsgUnexpectedEof, Work->ModulePath); }
bool ReportBadHeader() { return ReportFailure(MsgBadHeader, Work->ModulePath); }
bool ReportOpenError(const char* path) { return ReportFailure(MsgOpenError, path); }

void ShowOutOfMemory() {
  ShowMessageBox(Work->DialogWindow, MsgNotEnoughMemory, Work->WindowTitle, MessageKind::Error);
}

void FatalAbort(int status) {
  if (IsOpenFile(Work->OutputFile)) {
    CloseOutputFile(Work->OutputFile);
    DeleteFileAt(Work->OutputPath);
  }
  if (IsOpenFile(Work->ArchiveFile)) CloseReadFile(Work->ArchiveFile);
  Work->OutputFile = NoFile;
  Work->ArchiveFile = NoFile;
  EndProcess(status);
}
