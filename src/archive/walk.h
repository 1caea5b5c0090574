// The walk over the appended archive: both passes, the data step and skipping.
#pragma once
#include "platform/platform.h"

enum class Pass { Scan, Extract };

// Walks the archive once; returns true when no failure was reported.
bool WalkArchive(WindowHandle dialog, Pass pass);
// Opens the program's own file as ArchiveFile at the archive's start and takes its length; false after a report.
bool OpenArchive();
// Reads the check word in front of the first entry, when the settings say there is one.
void ReadCheckWord();
// Decodes the current entry's data from the archive position into the output sink (failures inside the
// decoding do not return), then moves the position to the end of the data by the compressed size, as
// SkipEntryData does; false after a report when that position cannot be reached.
bool DecodeEntryData();
// Moves the archive position past the current entry's data; false after a report.
bool SkipEntryData();
