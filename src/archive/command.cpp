// The command started after a clean extraction: split into program and parameters, run through the shell.
#include "archive/command.h"

#include "state/work_area.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// A quoted program may hold blanks; there are no escapes, and a quote inside an unquoted name is a character.
const char* SplitCommand(const char* command) {
  static_assert(sizeof WorkArea::ScratchText > sizeof SettingsBlock::Command, "any command's program fits");
  char* program = Work->ScratchText;
  const char* p = command;
  while (IsBlank(*p)) ++p;
  if (*p == '"') {
    for (++p; *p != 0 && *p != '"'; ++p) *program++ = *p;
    if (*p == '"') ++p;
  } else {
    for (; *p != 0 && !IsBlank(*p); ++p) *program++ = *p;
  }
  *program = 0;
  while (IsBlank(*p)) ++p;
  return p;
}

void StartSetupCommand() {
  const char* parameters = SplitCommand(Work->Settings.Command);
  StartCommand(Work->DialogWindow, Work->ScratchText, parameters[0] != 0 ? parameters : nullptr, Work->DestinationDir);
}
