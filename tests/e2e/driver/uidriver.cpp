// Test driver for the end-to-end runs: finds a top-level window by caption under Wine, reads its controls and works them.
//
//   uidriver wait CAPTION [timeout_ms [ID]]  wait for the window (with ID: one that has control ID), print its controls
//   uidriver texts CAPTION               print the controls of the window (waits like wait)
//   uidriver type CAPTION ID TEXT        set the text of control ID (WM_SETTEXT)
//   uidriver press CAPTION ID            post WM_COMMAND for button ID, as a click does
//   uidriver enabled CAPTION ID...       print a line for each control: 1 when enabled, 0 when disabled
//   uidriver when CAPTION ID TEXT BUTTON [timeout_ms]
//                                        print "watching"; as soon as control ID's text holds TEXT, print the
//                                        controls and right after that press BUTTON (0: press nothing)
//   uidriver items CAPTION ID            print the strings of list box or combo box ID, one a line
//   uidriver pick CAPTION ID ITEM        select ITEM in list box ID and double-click it (LBN_DBLCLK), or in
//                                        combo box ID (CBN_SELCHANGE)
//   uidriver close CAPTION               post WM_CLOSE
//   uidriver minimize CAPTION            post WM_SYSCOMMAND SC_MINIMIZE, as the title bar's button does
//   uidriver rect CAPTION [ID]           print the window's left, top, width and height in screen pixels
//   uidriver gone CAPTION [timeout_ms [ID]]  wait until no window has that caption (with ID: and control ID)
//   uidriver list                        print every visible top-level window: caption, tab, class (for diagnosis)
//   uidriver load DLL                    load DLL by name as any program would (exit 2 when it cannot be loaded)
//
// Each control prints as one line: decimal id, tab, class name, tab, text. IDs are read with
// strtoul base 0, so 0xFFFF (a message box's text) works as well as 65535. A message box and its owner
// share a caption: the enabled window is preferred, and an ID tells them apart.
// Exit status: 0 done, 1 no such window in time, 2 no such control or item, 3 bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kDefaultTimeoutMs = 30000;
constexpr DWORD kPollMs = 100;
constexpr DWORD kWatchPollMs = 5;
constexpr UINT kReplyMs = 5000;

struct Search {
  const char* caption;
  int control;  // 0: any window; otherwise only windows that have this control
  HWND enabled;  // a modal box's owner carries the same caption but is disabled: prefer the box
  HWND any;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  char text[512];
  if (!IsWindowVisible(window)) return TRUE;
  GetWindowTextA(window, text, sizeof text);
  if (std::strcmp(text, search->caption) != 0) return TRUE;
  if (search->control != 0 && !GetDlgItem(window, search->control)) return TRUE;
  if (!search->any) search->any = window;
  if (!search->enabled && IsWindowEnabled(window)) search->enabled = window;
  return TRUE;
}

HWND FindByCaption(const char* caption, int control) {
  Search search{caption, control, nullptr, nullptr};
  EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.enabled ? search.enabled : search.any;
}

// A dialog can be visible before its WM_INITDIALOG has filled its texts (Wine's message box is); once its
// thread answers a sent WM_NULL it is in its message loop, with the initialisation behind it.
bool Settled(HWND window, DWORD timeout_ms) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout_ms, &ignored) != 0;
}

HWND WaitForWindow(const char* caption, DWORD timeout_ms, int control) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = FindByCaption(caption, control)) {
      const DWORD spent = GetTickCount() - start;
      if (Settled(window, spent < timeout_ms ? timeout_ms - spent : 1)) return window;
    }
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(kPollMs);
  }
}

// GetWindowTextA does not ask a control of another process for its text (an edit's stays empty): send WM_GETTEXT.
void ReadText(HWND control, char* text, size_t size) {
  DWORD_PTR copied = 0;
  text[0] = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, size, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kReplyMs, &copied);
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  char class_name[128];
  char text[1024];
  GetClassNameA(control, class_name, sizeof class_name);
  ReadText(control, text, sizeof text);
  std::printf("%d\t%s\t%s\n", GetDlgCtrlID(control), class_name, text);
  return TRUE;
}

void PrintControls(HWND window) {
  EnumChildWindows(window, PrintControl, 0);
  std::fflush(stdout);
}

DWORD ParseTimeout(int argc, char** argv, int index) {
  return argc > index ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 0)) : kDefaultTimeoutMs;
}

int ParseId(const char* text) { return static_cast<int>(std::strtoul(text, nullptr, 0)); }

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  char class_name[128];
  char text[512];
  if (!IsWindowVisible(window)) return TRUE;
  GetClassNameA(window, class_name, sizeof class_name);
  GetWindowTextA(window, text, sizeof text);
  std::printf("%s\t%s\n", text, class_name);
  return TRUE;
}

int Usage() {
  std::fputs("usage: uidriver wait|texts|type|press|enabled|when|items|pick|close|minimize|rect|gone CAPTION [args]"
             " | uidriver list | uidriver load DLL\n",
             stderr);
  return 3;
}

int Gone(const char* caption, DWORD timeout_ms, int control) {
  const DWORD start = GetTickCount();
  while (FindByCaption(caption, control)) {
    if (GetTickCount() - start >= timeout_ms) {
      std::fprintf(stderr, "uidriver: \"%s\" still open\n", caption);
      return 1;
    }
    Sleep(kPollMs);
  }
  return 0;
}

// Watching in one process reacts within one message pump of the watched thread, which a new process cannot.
int PressWhen(HWND window, HWND control, const char* wanted, int button, DWORD timeout_ms) {
  std::puts("watching");
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  char text[1024];
  for (;;) {
    ReadText(control, text, sizeof text);
    if (std::strstr(text, wanted)) break;
    if (!IsWindow(window) || GetTickCount() - start >= timeout_ms) {
      std::fprintf(stderr, "uidriver: the text \"%s\" did not appear\n", wanted);
      return 1;
    }
    Sleep(kWatchPollMs);
  }
  // Read first: the press may end the watched process.
  PrintControls(window);
  if (button != 0)
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
  return 0;
}

// List boxes and combo boxes answer the same questions under different message numbers. Their items travel as
// UTF-16: Wine hands another process the list's own wide text even to the ANSI calls.
struct ItemMessages {
  UINT count, text, find, select, notification;
};

ItemMessages MessagesFor(HWND control) {
  char class_name[128];
  GetClassNameA(control, class_name, sizeof class_name);
  if (lstrcmpiA(class_name, "ComboBox") == 0) return {CB_GETCOUNT, CB_GETLBTEXT, CB_FINDSTRINGEXACT, CB_SETCURSEL, CBN_SELCHANGE};
  return {LB_GETCOUNT, LB_GETTEXT, LB_FINDSTRINGEXACT, LB_SETCURSEL, LBN_DBLCLK};
}

int PrintItems(HWND control) {
  const ItemMessages messages = MessagesFor(control);
  const LRESULT count = SendMessageW(control, messages.count, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t wide[1024] = L"";
    char text[2048] = "";
    SendMessageW(control, messages.text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    std::printf("%s\n", text);
  }
  std::fflush(stdout);
  return 0;
}

// A list box item is opened (double-click), a combo box item chosen (selection change), as the user does.
int Pick(HWND window, HWND control, int id, const char* item) {
  const ItemMessages messages = MessagesFor(control);
  wchar_t wide[1024];
  MultiByteToWideChar(CP_ACP, 0, item, -1, wide, 1024);
  const LRESULT index = SendMessageW(control, messages.find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide));
  if (index < 0) {
    std::fprintf(stderr, "uidriver: control %d has no item \"%s\"\n", id, item);
    return 2;
  }
  SendMessageW(control, messages.select, static_cast<WPARAM>(index), 0);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, messages.notification), reinterpret_cast<LPARAM>(control));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
    EnumWindows(PrintWindow, 0);
    std::fflush(stdout);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) return LoadLibraryA(argv[2]) ? 0 : 2;
  if (argc < 3) return Usage();
  const char* command = argv[1];
  const char* caption = argv[2];
  const bool waits = std::strcmp(command, "wait") == 0;
  // wait, gone and rect take an optional control that the window must have.
  const bool rect = std::strcmp(command, "rect") == 0;
  int required = 0;
  if ((waits || std::strcmp(command, "gone") == 0) && argc > 4) required = ParseId(argv[4]);
  if (rect && argc > 3) required = ParseId(argv[3]);

  if (std::strcmp(command, "gone") == 0) return Gone(caption, ParseTimeout(argc, argv, 3), required);

  HWND window = WaitForWindow(caption, waits ? ParseTimeout(argc, argv, 3) : kDefaultTimeoutMs, required);
  if (!window) {
    std::fprintf(stderr, "uidriver: no window \"%s\"\n", caption);
    return 1;
  }

  if (waits || std::strcmp(command, "texts") == 0) {
    PrintControls(window);
    return 0;
  }
  if (std::strcmp(command, "close") == 0) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(command, "minimize") == 0) {
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return 0;
  }
  if (rect) {
    RECT frame;
    GetWindowRect(window, &frame);
    std::printf("%ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    return 0;
  }
  if (argc < 4) return Usage();
  const int id = ParseId(argv[3]);
  HWND control = GetDlgItem(window, id);
  if (!control) {
    std::fprintf(stderr, "uidriver: \"%s\" has no control %d\n", caption, id);
    return 2;
  }
  if (std::strcmp(command, "type") == 0 && argc >= 5) {
    // Sent, not posted: the text must be in place before the next command presses a button.
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    return 0;
  }
  if (std::strcmp(command, "press") == 0) {
    // Posted: the handler may run a long modal job (the extraction) that must not block the driver.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if (std::strcmp(command, "enabled") == 0) {
    for (int i = 3; i < argc; ++i) {
      control = GetDlgItem(window, ParseId(argv[i]));
      if (!control) return 2;
      std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
    }
    return 0;
  }
  if (std::strcmp(command, "items") == 0) return PrintItems(control);
  if (std::strcmp(command, "pick") == 0 && argc >= 5) return Pick(window, control, id, argv[4]);
  if (std::strcmp(command, "when") == 0 && argc >= 6)
    return PressWhen(window, control, argv[4], ParseId(argv[5]), ParseTimeout(argc, argv, 6));
  return Usage();
}
