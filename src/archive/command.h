// The command started after a clean extraction: split into program and parameters, run through the shell.
#pragma once

// Copies the program part of command into ScratchText; returns the parameters, the rest of the command.
const char* SplitCommand(const char* command);
// Starts Command in DestinationDir through the shell; nothing is reported.
void StartSetupCommand();
