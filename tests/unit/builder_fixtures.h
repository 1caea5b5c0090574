// Helpers shared by the builder's tests: a scratch folder, file I/O, a reference crc16 and running other tools.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace builder_test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mksfx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) Root = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Path(const std::string& relative = "") const { return relative.empty() ? Root : Root + "/" + relative; }

 private:
  std::string Root;
};

// A stand-in for the stub that list, test and extract take for a Windows program: "MZ", and "PE\0\0" behind
// the settings block where the header pointer at 0x3C says; every other byte is fill.
inline Bytes FakeStub(size_t size, uint8_t fill) {
  constexpr size_t PeHeader = 1120;
  Bytes stub(std::max(size, PeHeader + 4), fill);
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[0x3C] = static_cast<uint8_t>(PeHeader);
  stub[0x3D] = static_cast<uint8_t>(PeHeader >> 8);
  stub[0x3E] = stub[0x3F] = 0;
  const char signature[4] = {'P', 'E', 0, 0};
  std::copy(signature, signature + 4, stub.begin() + PeHeader);
  return stub;
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                               static_cast<std::streamsize>(data.size()));
}
inline void WriteFile(const std::string& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

// In one read: byte-wise reading is slow in the sanitizer build, and tests read megabytes.
inline Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return {};
  Bytes data(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return data;
}

// CRC-16/ARC bit by bit, independent of the table-driven code under test.
inline uint16_t ReferenceCrc16(const Bytes& data) {
  uint16_t crc = 0;
  for (uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command; returns its exit status (-1 when it did not exit normally).
inline int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool ToolAvailable(const std::string& tool) { return RunShell("command -v " + tool + " >/dev/null 2>&1") == 0; }

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run of mksfx in this process: its exit status and what it wrote.
struct MksfxOutcome {
  int Status;
  std::string Out;
  std::string Err;
};
inline MksfxOutcome RunMksfxCaptured(const std::vector<std::string>& arguments, const std::string& programFolder) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunMksfx(arguments, programFolder, out, err);
  return {status, out.str(), err.str()};
}

// Every regular file below root, by relative path, with its bytes.
inline std::vector<std::pair<std::string, Bytes>> FilesBelow(const std::string& root) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files.emplace_back(std::filesystem::relative(entry.path(), root).string(), ReadFile(entry.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace builder_test
