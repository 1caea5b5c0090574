// The one way failures are shown and reported inside a walk, and the abort that ends the process from anywhere.
#pragma once

inline constexpr const char* MsgOpenError = "Open ERROR";
inline constexpr const char* MsgReadError = "Read ERROR";
inline constexpr const char* MsgWriteError = "Write ERROR";
inline constexpr const char* MsgCloseError = "Close ERROR";
inline constexpr const char* MsgCrcError = "CRC ERROR";
inline constexpr const char* MsgBadHeader = "Bad header";
inline constexpr const char* MsgBadTable = "Bad table";
// "Unexpeted" is the system's own spelling, the text its installers have always shown: keep it as it stands.
inline constexpr const char* MsgUnexpectedEof = "Unexpeted EOF";
inline constexpr const char* MsgTamperedData = "Tampered DATA";
inline constexpr const char* MsgNotEnoughMemory = "Not enough memory";

// Writes "\"path\" message" into ScratchText, the form of every message about a file.
void FormatPathMessage(const char* message, const char* path);
// Shows "\"path\" message" in a task-modal error box owned by DialogWindow, captioned WindowTitle.
void ShowError(const char* message, const char* path);
// A failure inside a walk: shows the message with the path, sets ErrorFlag and returns false, so that a
// caller can return its result.
bool ReportFailure(const char* message, const char* path);
// The archive's own failure reports, with ModulePath (Open ERROR: with the path given).
bool ReportReadError();
bool ReportUnexpectedEof();
bool ReportBadHeader();
bool ReportOpenError(const char* path);
// Shows "Not enough memory" as plain text, owned by DialogWindow, captioned WindowTitle.
void ShowOutOfMemory();
// Closes and deletes a half-written output file, closes the archive and ends the process.
[[noreturn]] void FatalAbort(int status);
