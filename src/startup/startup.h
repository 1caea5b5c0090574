// The entry sequence: from the settings block through the scan to the install dialog.
#pragma once
#include "platform/platform.h"

// Runs start-up for the program at instance; returns the exit status.
int RunInstaller(ModuleHandle instance);
// Everything before the install dialog: the flags, the settings, the scan of the archive and the proposed
// directory in InstallDir. False when the scan failed (the installer then ends with status 0).
bool PrepareInstallation();
