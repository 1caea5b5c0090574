// The directory chooser behind the install dialog's Reference button.
#pragma once
#include <windows.h>

// Lets the user pick a directory in the open-file dialog; true when a choice was confirmed, and then OutputPath
// holds the chosen directory with its trailing separator. Nothing changes when it returns false.
bool ChooseDirectory(HWND owner);
