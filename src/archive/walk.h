// The walk over the appended archive: both passes, from opening the file to the end of the walk.
#pragma once
#include "platform/platform.h"

enum class Pass { Scan, Extract };

// Walks the archive once; returns true when no failure was reported.
bool WalkArchive(WindowHandle dialog, Pass pass);
// Opens the program's own file as ArchiveFile at the archive's start and takes its length; false after a report.
bool OpenArchive();
// Reads the check word in front of the first entry, when the settings say there is one.
void ReadCheckWord();
// The text buffer the current entry is captured into: CapturePrompt for "!", CaptureScript for "$", else CaptureNone.
uint8_t CaptureModeOfEntry();
// Decodes the current "!" or "$" entry into ScratchText or ScriptText (by mode); false after a report, also when the
// crc of its bytes does not match, or when ErrorFlag is set (a No to an earlier question).
bool CaptureEntryText(uint8_t mode);
