// Host user interface: message boxes, labels, the pump and the dialog answered from a script and recorded.
#include "platform/platform.h"
#include "platform/host/host_state.h"

MessageAnswer ShowMessageBox(WindowHandle owner, const char* text, const char* caption, MessageKind kind) {
  host::HostState& state = host::State();
  state.messages.push_back({owner, text, caption, kind});
  if (state.messageHook) return state.messageHook(state.messages.back());
  if (!state.answers.empty()) {
    const MessageAnswer answer = state.answers.front();
    state.answers.erase(state.answers.begin());
    return answer;
  }
  const bool question = kind == MessageKind::ArchiveQuestion || kind == MessageKind::OverwriteQuestion;
  return question ? MessageAnswer::Yes : MessageAnswer::Ok;
}

void SetControlText(WindowHandle dialog, int controlId, const char* text) {
  host::HostState& state = host::State();
  state.labels.push_back({dialog, controlId, text});
  if (state.labelHook) state.labelHook(controlId, text);
}

void PumpMessages(WindowHandle) {
  host::HostState& state = host::State();
  const uint32_t index = state.pumpCount++;
  if (state.pumpHook != nullptr) state.pumpHook(index);
}

intptr_t RunInstallDialog() {
  host::HostState& state = host::State();
  ++state.dialogCount;
  return state.dialogHook != nullptr ? state.dialogHook() : 0;
}
