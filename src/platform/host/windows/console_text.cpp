// Host text on a Windows console: UTF-8 written as UTF-16 with WriteConsoleW, whatever the console's code page.
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "platform/host/host_files.h"
#include "platform/host/windows/wide_paths.h"

namespace {

class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : Console(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) Pending += static_cast<char>(c);
    if (Pending.size() >= FlushAt) Send();
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    Pending.append(text, static_cast<size_t>(count));
    if (Pending.size() >= FlushAt) Send();
    return count;
  }
  int sync() override {
    Send();
    return 0;
  }

 private:
  static constexpr size_t FlushAt = 4096;
  HANDLE Console;
  std::string Pending;

  // Writes every whole character; the start of one that the next write completes waits for it.
  void Send() {
    size_t whole = Pending.size();
    for (size_t back = 1; back <= 3 && back <= Pending.size(); ++back) {
      const unsigned char byte = static_cast<unsigned char>(Pending[Pending.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (needed > back) whole = Pending.size() - back;
      break;
    }
    const std::wstring wide = os::Widen(std::string_view(Pending).substr(0, whole));
    for (size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(Console, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
          written == 0)
        break;
      done += written;
    }
    Pending.erase(0, whole);
  }
};

// Standard output or error on a console gets a buffer that writes UTF-16; redirected, it stays as bytes.
void ShowOnConsole(std::ostream& stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return;
  // Never destroyed: the streams are flushed at exit, after every static object of this file has gone.
  stream.rdbuf(new ConsoleBuffer(handle));
}

}  // namespace

namespace os {

void ShowHostTextOnTerminal() {
  ShowOnConsole(std::cout, STD_OUTPUT_HANDLE);
  ShowOnConsole(std::cerr, STD_ERROR_HANDLE);
}

}  // namespace os
