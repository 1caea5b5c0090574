// The settings block read from the program's own file, and the behaviour flags derived from it.
#pragma once

// Fills Settings from the program's own file and derives WindowTitle and InstallTitle.
void ReadSettings();
// Sets the behaviour flags from SettingsFlags.
void DeriveBehaviourFlags();
