// The Yes/No question an archive's "!" entry puts before the install dialog opens.
#include "settings/question.h"

#include "state/work_area.h"

void AskQuestion() {
  const MessageAnswer answer =
      ShowMessageBox(Work->DialogWindow, Work->ScratchText, Work->WindowTitle, MessageKind::ArchiveQuestion);
  if (answer == MessageAnswer::No) Work->ErrorFlag = 1;
}
