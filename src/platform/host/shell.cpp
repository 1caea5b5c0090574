// The host's shell: a command is recorded, never run.
#include "platform/platform.h"
#include "platform/host/host_state.h"

void StartCommand(WindowHandle owner, const char* program, const char* parameters, const char* directory) {
  host::State().commands.push_back({owner, program, parameters == nullptr ? "" : parameters, directory});
}
