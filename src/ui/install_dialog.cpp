// The install dialog: titles, the proposed directory, OK running the extraction, the automatic start,
// Cancel, the directory chooser's result and the minimised icon.
#include "ui/install_dialog.h"

#include <cstring>

#include "archive/walk.h"
#include "common/text.h"
#include "paths/separators.h"
#include "platform/platform.h"
#include "platform/resource_ids.h"
#include "state/work_area.h"
#include "ui/chooser.h"

HICON ProgramIcon;

namespace {

constexpr UINT_PTR AutoStartTimer = 1;
constexpr UINT AutoStartDelay = 700;

void EnableControl(HWND dialog, int controlId, bool enable) { EnableWindow(GetDlgItem(dialog, controlId), enable); }

// The controls the automatic start locks while it counts down, in the order they are locked.
constexpr int CountdownControls[] = {IDC_DIRECTORY_FIELD, IDC_REFERENCE_BUTTON, IDOK, IDCANCEL};

void CentreOnScreen(HWND dialog) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT frame;
  GetWindowRect(dialog, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Integer division truncates toward zero, so a dialog larger than the screen lands at a negative position.
  MoveWindow(dialog, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height, FALSE);
}

INT_PTR InitialiseDialog(HWND dialog) {
  SetWindowTextA(dialog, Work->WindowTitle);
  if (Work->InstallTitle[0] != '\0') SetDlgItemTextA(dialog, IDC_TITLE_LABEL, Work->InstallTitle);
  SetDlgItemTextA(dialog, IDC_DIRECTORY_FIELD, Work->Settings.InstallDir);
  SendDlgItemMessageA(dialog, IDC_DIRECTORY_FIELD, EM_LIMITTEXT, 255, 0);
  CentreOnScreen(dialog);
  Work->Extracting = 0;
  Work->CancelRequested = 0;
  const HINSTANCE instance = static_cast<HINSTANCE>(InstanceHandle);
  ProgramIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_ICON1));
  // Since Windows 95 (and under Wine) a minimised window is a short title bar showing the window's icon: no
  // client area is left for the WM_PAINT below. The title bar takes the small icon, which would otherwise be the
  // big one shrunk: the group's image of the small size (as the system's DPI makes it) is drawn for it. Shared,
  // it needs no release.
  SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon));
  const HANDLE smallIcon = LoadImageA(instance, MAKEINTRESOURCEA(IDI_ICON1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_SHARED);
  SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  if (AutoStart) {
    SetTimer(dialog, AutoStartTimer, AutoStartDelay, nullptr);
    if (!KeepControlsEnabled)
      for (int control : CountdownControls) EnableControl(dialog, control, false);
  }
  // Returning 1 lets the dialog manager focus the first enabled tab stop.
  return 1;
}

// OK, pressed or sent by the automatic start: checks the directory, locks the dialog and runs the extraction.
INT_PTR ExtractToDirectory(HWND dialog) {
  // A late timer command (OK pressed during the countdown) must not start a second extraction inside the first.
  if (Work->Extracting) return 0;
  char* directory = Work->DestinationDir;
  if (GetDlgItemTextA(dialog, IDC_DIRECTORY_FIELD, directory, sizeof Work->DestinationDir) == 0) directory[0] = 0;
  RemoveQuotes(directory, sizeof Work->DestinationDir);
  if (directory[0] == '\\' && directory[1] == '\\') {
    ShowMessageBox(dialog, "Invalid directory", Work->WindowTitle, MessageKind::Warning);
    // The countdown may have locked every control; unlocked, the user can correct the directory or cancel.
    for (int control : CountdownControls) EnableControl(dialog, control, true);
    return 0;
  }
  EnableControl(dialog, IDOK, false);
  EnableControl(dialog, IDC_REFERENCE_BUTTON, false);
  EnableControl(dialog, IDC_DIRECTORY_FIELD, false);
  SetFocus(GetDlgItem(dialog, IDCANCEL));
  SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  Work->Extracting = 1;
  WalkArchive(dialog, Pass::Extract);
  EndDialog(dialog, 1);
  return 1;
}

// Reference: a chosen directory replaces the field's text, in double quotes when it holds a blank (OK takes
// them off again).
INT_PTR ReferToDirectory(HWND dialog) {
  // The automatic start waits while the chooser is open: fired inside it, it would extract into the directory
  // the user is about to replace. Its 700 ms start again once the chooser is closed.
  const bool countingDown = KillTimer(dialog, AutoStartTimer) != FALSE;
  const bool chosen = ChooseDirectory(dialog);
  if (countingDown) SetTimer(dialog, AutoStartTimer, AutoStartDelay, nullptr);
  if (!chosen) return 0;
  WorkArea& w = *Work;
  TrimTrailingSeparator(w.OutputPath);
  if (std::strchr(w.OutputPath, ' ') != nullptr) {
    CopyText(w.ScratchText, "\"", sizeof w.ScratchText);
    AppendText(w.ScratchText, w.OutputPath, sizeof w.ScratchText);
    AppendText(w.ScratchText, "\"", sizeof w.ScratchText);
  } else {
    CopyText(w.ScratchText, w.OutputPath, sizeof w.ScratchText);
  }
  SetDlgItemTextA(dialog, IDC_DIRECTORY_FIELD, w.ScratchText);
  return 0;
}

INT_PTR HandleCommand(HWND dialog, int controlId) {
  if (controlId == IDOK) return ExtractToDirectory(dialog);
  if (controlId == IDC_REFERENCE_BUTTON) return ReferToDirectory(dialog);
  if (controlId != IDCANCEL) return 0;
  // During extraction the progress step sees the request after its message pump and aborts there.
  if (Work->Extracting) {
    Work->CancelRequested = 1;
  } else {
    EndDialog(dialog, 0);
  }
  return 1;
}

void PaintMinimisedIcon(HWND dialog) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(dialog, &paint);
  const int mapMode = GetMapMode(context);
  SendMessageA(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  SetMapMode(context, MM_TEXT);
  DrawIcon(context, 0, 0, ProgramIcon);
  SetMapMode(context, mapMode);
  EndPaint(dialog, &paint);
}

}  // namespace

INT_PTR CALLBACK InstallDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return InitialiseDialog(dialog);
    case WM_COMMAND:
      return HandleCommand(dialog, LOWORD(wParam));
    case WM_TIMER:
      // Posted, not sent, so the OK steps run from the message loop exactly once.
      KillTimer(dialog, AutoStartTimer);
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    case WM_PAINT:
      // Only the minimised window is ours to paint; otherwise the dialog manager paints.
      if (IsIconic(dialog)) PaintMinimisedIcon(dialog);
      return 0;
    case WM_ERASEBKGND:
      return IsIconic(dialog) ? 1 : 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(ProgramIcon);
    case WM_CLOSE:
      // Returning 0 lets the dialog manager turn the close into the Cancel command.
      DestroyIcon(ProgramIcon);
      return 0;
    default:
      return 0;
  }
}

intptr_t RunInstallDialog() {
  return DialogBoxParamA(static_cast<HINSTANCE>(InstanceHandle), "SfxDialog", nullptr, InstallDialogProc, 0);
}
