// The directory chooser: the classic open-file dialog on the GetDirDialog template, of whose result only the
// directory part is kept.
#include "ui/chooser.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstddef>

#include "common/text.h"
#include "platform/resource_ids.h"
#include "platform/win32/dll_search.h"
#include "state/work_area.h"

// The open-file dialog finds the template's controls by these ids.
static_assert(IDC_CHOOSER_PATH == stc1 && IDC_CHOOSER_FOLDERS == lst2 && IDC_CHOOSER_DRIVE_LABEL == stc4 &&
              IDC_CHOOSER_DRIVES == cmb2 && IDC_CHOOSER_HELP == pshHelp && IDC_CHOOSER_NAME_LABEL == stc3 &&
              IDC_CHOOSER_NAME == edt1 && IDC_CHOOSER_FILES == lst1 && IDC_CHOOSER_TYPE_LABEL == stc2 &&
              IDC_CHOOSER_TYPES == cmb1 && IDC_CHOOSER_CHECK == chx1);
namespace {
// The record as the first Win32 systems knew it, up to lpTemplateName: without the fields that later versions
// added, every version shows the classic dialog with our template.
constexpr DWORD ClassicRecordSize = 76;
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == ClassicRecordSize);
constexpr DWORD ChosenPathCapacity = 260;
}  // namespace

bool ChooseDirectory(HWND owner) {
  WorkArea& w = *Work;
  // A dummy file name: the dialog returns it joined to the directory the user confirmed.
  CopyText(w.ScratchText, "work.txt", sizeof w.ScratchText);
  OPENFILENAMEA request{};
  request.lStructSize = ClassicRecordSize;
  request.hwndOwner = owner;
  request.hInstance = static_cast<HINSTANCE>(InstanceHandle);
  request.lpstrFile = w.ScratchText;
  request.nMaxFile = ChosenPathCapacity;
  request.lpstrTitle = "Extracting directory";
  request.Flags = OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
  request.lpTemplateName = "GetDirDialog";
  const auto getOpenFileName = SystemFunction<decltype(&GetOpenFileNameA)>("comdlg32.dll", "GetOpenFileNameA");
  if (getOpenFileName == nullptr || !getOpenFileName(&request)) return false;
  // The name offset is trusted only inside the text the dialog returned, which keeps the cut well inside
  // OutputPath; any other offset counts as no choice.
  uint32_t length = 0;
  while (length < ChosenPathCapacity && w.ScratchText[length] != 0) ++length;
  if (request.nFileOffset > length) return false;
  // Copies the bytes in front of the name and terminates where the name began.
  CopyText(w.OutputPath, w.ScratchText, request.nFileOffset + 1u);
  return true;
}
