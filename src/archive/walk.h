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
