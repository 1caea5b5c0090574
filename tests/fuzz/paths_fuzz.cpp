// Fuzzes the destination path code over arbitrary names, destinations and host settings: the join with its
// macros, the separators, the drive rule, sanitising in both modes, the file label and folder creation.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "paths/display.h"
#include "paths/folders.h"
#include "paths/join.h"
#include "paths/macros.h"
#include "paths/sanitise.h"
#include "paths/separators.h"
#include "platform/platform.h"
#include "platform/host/host_control.h"

namespace {

constexpr uint32_t OutputPathSize = 516;
constexpr uint32_t DestinationDirSize = 256;
constexpr uint32_t EntryNameSize = 260;
constexpr uint32_t ScratchTextSize = 1024;

// Names start with these more often than chance would have them.
const char* const Prefixes[] = {"",  "%WORK%", "%work%/", "%WinDir%", "%WINDIR%/", "%WinRoot%", "%SystemDir%/",
                                "%Search%/", "%search%", "%ProgramFiles%/", "%localappdata%", "C:", "C:/", "/", "//"};

// Every folder the fuzzer makes is below this one, and goes after each input.
const std::string& ScratchFolder() {
  static const std::string path = "/dev/shm/paths-fuzz-" + std::to_string(getpid());
  return path;
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::error_code error;
  std::filesystem::remove_all(ScratchFolder(), error);
  std::abort();
}

// A heap block of exactly size bytes holding text (cut to fit), so that the sanitizer sees every overrun.
std::unique_ptr<char[]> Block(const std::string& text, size_t size) {
  auto block = std::make_unique<char[]>(size);
  const size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(block.get(), text.data(), length);
  block[length] = 0;
  return block;
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

bool IsLead(char c) { return IsLeadByte(static_cast<uint8_t>(c)); }

// Whether offset k of text falls between characters (a lone lead byte at the end is a character).
bool OnBoundary(const std::string& text, size_t k) {
  size_t i = 0;
  while (i < k) i += (IsLead(text[i]) && i + 1 < text.size()) ? 2 : 1;
  return i == k;
}

// A table lookup beside the code's strchr: the bytes a name may not hold.
bool Forbidden(uint8_t byte, NameMode mode) {
  if (mode == NameMode::LongNames) return std::strchr("\"*/:<>?\\|", byte) != nullptr;
  return byte <= 0x20 || byte == 0xFF || std::strchr("\"*+,./:;<=>?[\\]|", byte) != nullptr;
}

void CheckComponent(const std::string& component, NameMode mode) {
  size_t dots = 0;
  for (size_t i = 0; i < component.size(); ++i) {
    if (IsLead(component[i])) {
      Check(i + 1 < component.size(), "a lead byte without its trail byte");
      ++i;
      continue;
    }
    if (component[i] == '.') ++dots;
    if (mode == NameMode::ShortNames && component[i] == '.') continue;
    Check(!Forbidden(static_cast<uint8_t>(component[i]), mode), "a forbidden byte in a component");
  }
  if (mode == NameMode::LongNames) {
    Check(component.size() <= 255, "a long name above 255 bytes");
    return;
  }
  // The last '.' byte separates the extension; it is never a trail byte, since the extension holds no '.'.
  Check(dots <= 1, "a short name with two dots");
  const size_t dot = component.rfind('.');
  Check((dot == std::string::npos ? component.size() : dot) <= 8, "a short base above 8 bytes");
  Check(dot == std::string::npos || component.size() - dot - 1 <= 3, "a short extension above 3 bytes");
}

// Components between '/' behind the drive prefix and the one leading '/'.
void CheckSanitised(const std::string& path, size_t skip, NameMode mode) {
  size_t start = skip;
  if (start < path.size() && path[start] == '/') ++start;
  for (;;) {
    const size_t slash = path.find('/', start);
    CheckComponent(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start), mode);
    if (slash == std::string::npos) return;
    start = slash + 1;
  }
}

void CheckJoin(const std::string& destination, const std::string& name, const std::string& out) {
  if (HasDrive(name.c_str())) {
    Check(out == name, "a drive-qualified name is not used alone");
  } else if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
    const std::string drive = HasDrive(destination.c_str()) ? destination.substr(0, 2) : "";
    Check(out == drive + name, "a rooted name is not put on the destination's drive");
  } else {
    // 255 + 1 + 259 bytes always fit the output path, so nothing is cut.
    Check(out.size() >= destination.size() + name.size(), "a joined path lost bytes");
    const size_t between = out.size() - destination.size() - name.size();
    Check(out.compare(0, destination.size(), destination) == 0 &&
              out.compare(out.size() - name.size(), name.size(), name) == 0 &&
              (between == 0 || (between == 1 && out[destination.size()] == '/')),
          "a relative name is not joined behind the destination");
  }
}

void CheckDisplay(const std::string& path, const char* display, uint32_t maximum) {
  const std::string shown = display;
  if (path.size() < maximum) {
    Check(shown == path, "a short path is not shown whole");
    return;
  }
  Check(shown.size() <= (maximum > 260 ? maximum - 1 : 259), "a label longer than its bound");
  // Some split into front, ".../" and title must keep the front on a character boundary of the path.
  bool found = false;
  for (size_t k = 0; k + 4 <= shown.size() && !found; ++k) {
    if (shown.compare(k, 4, ".../") != 0 || path.compare(0, k, shown, 0, k) != 0) continue;
    found = OnBoundary(path, k) && shown.size() - k - 4 <= 255 && (k == 0 || shown.size() < maximum);
  }
  Check(found, "a label without a whole front, \".../\" and a title");
}

enum class HostFit { Escapes, TooLong, Fits };

// "." and ".." would leave the scratch folder or fool the checks; a component above the host's 255 bytes
// ("C:" in front of a 255-byte name is one on the host) cannot be made there.
HostFit FitOnHost(const std::string& path) {
  HostFit fit = HostFit::Fits;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string component = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (component == "." || component == "..") return HostFit::Escapes;
    if (component.size() > 255) fit = HostFit::TooLong;
    if (slash == std::string::npos) return fit;
    start = slash + 1;
  }
}

// Creates the folders of path below the scratch folder and checks that every prefix in front of a '/' that
// fits the 516-byte work buffer exists, and the last part does not.
void CheckFolders(const std::string& path) {
  const HostFit fit = FitOnHost(path);
  if (fit == HostFit::Escapes) return;
  const std::string base = ScratchFolder() + "/c/";
  const std::string full = base + path;
  const auto block = Block(full, full.size() + 1);
  CreateFolders(block.get());
  std::error_code error;
  if (fit == HostFit::Fits) {
    for (size_t i = base.size(); i < full.size() && i <= OutputPathSize - 1; ++i)
      if (full[i] == '/')
        Check(std::filesystem::is_directory(full.substr(0, i), error), "a folder on the way is missing");
  }
  if (full.back() != '/') Check(!std::filesystem::exists(full, error), "the last part of a path was created");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  const uint8_t prefix = input.ConsumeIntegral<uint8_t>();
  const uint32_t maximum = input.ConsumeIntegralInRange<uint32_t>(0, ScratchTextSize);
  const std::string temp = input.ConsumeRandomLengthString(300);
  const std::string tmp = input.ConsumeRandomLengthString(300);
  std::string windows = input.ConsumeRandomLengthString(300);
  const std::string system = input.ConsumeRandomLengthString(300);
  const std::string found = input.ConsumeRandomLengthString(300);
  const std::string destinationText = input.ConsumeRandomLengthString(300);
  const std::string nameText =
      Prefixes[prefix % (sizeof Prefixes / sizeof Prefixes[0])] + input.ConsumeRemainingBytesAsString();

  host::Reset();
  host::SetCodePage((flags & 1) ? 932 : 0);
  const bool tempSet = flags & 2, tmpSet = flags & 4;
  if (tempSet) host::SetEnvironmentValue("TEMP", temp);
  else host::ClearEnvironmentValue("TEMP");
  if (tmpSet) host::SetEnvironmentValue("TMP", tmp);
  else host::ClearEnvironmentValue("TMP");
  // Without a usable TEMP or TMP, %WORK% creates a TEMP folder in the Windows directory: keep that below the
  // scratch folder, with no '.' that could climb out of it.
  const auto usable = [](bool set, const std::string& value) { return set && !value.empty() && value.size() < 256; };
  if (!usable(tempSet, temp) && !usable(tmpSet, tmp)) {
    for (char& c : windows)
      if (c == '.') c = '_';
    windows = ScratchFolder() + "/" + windows;
  }
  host::SetWindowsDirectory(windows);
  host::SetSystemDirectory(system);
  std::error_code error;
  std::filesystem::create_directories(ScratchFolder(), error);

  // The start-up expansion of InstallDir.
  const auto installDir = Block(destinationText, DestinationDirSize);
  const size_t installLength = std::strlen(installDir.get());
  const bool installMacro = installDir[0] == '%';
  ExpandDirectoryMacro(installDir.get(), DestinationDirSize, "");
  Check(Terminated(installDir.get(), DestinationDirSize), "InstallDir unterminated");
  if (!installMacro) Check(std::strlen(installDir.get()) == installLength, "InstallDir lost bytes");

  // The join, with the search answering for the name's base name when asked to.
  const auto destination = Block(destinationText, DestinationDirSize);
  const auto name = Block(nameText, EntryNameSize);
  const std::string before = name.get();
  if (flags & 8) host::SetSearchResult(BaseName(name.get()), found);
  const auto out = Block("", OutputPathSize);
  JoinDestination(out.get(), OutputPathSize, destination.get(), name.get(), EntryNameSize);
  Check(Terminated(name.get(), EntryNameSize) && Terminated(out.get(), OutputPathSize), "join unterminated");
  if (before[0] != '%') Check(std::strlen(name.get()) == before.size(), "a name without a macro lost bytes");
  CheckJoin(destination.get(), name.get(), out.get());

  NormaliseSeparators(out.get(), '/');
  const std::string normalised = out.get();
  for (size_t i = 0; i < normalised.size(); ++i) {
    if (IsLead(normalised[i]) && i + 1 < normalised.size()) {
      ++i;
      continue;
    }
    Check(normalised[i] != '\\' && normalised[i] != '\xFF', "a separator left over");
  }

  for (const NameMode mode : {NameMode::LongNames, NameMode::ShortNames}) {
    const auto path = Block(normalised, OutputPathSize);
    const size_t skip = HasDrive(path.get()) ? 2 : 0;
    SanitisePath(path.get() + skip, mode);
    const std::string sanitised = path.get();
    Check(sanitised.size() <= normalised.size() && sanitised.compare(0, skip, normalised, 0, skip) == 0,
          "sanitising grew the path or changed the drive");
    CheckSanitised(sanitised, skip, mode);

    const auto display = Block("", ScratchTextSize);
    ShortenForDisplay(display.get(), path.get(), maximum);
    Check(Terminated(display.get(), ScratchTextSize), "label unterminated");
    CheckDisplay(sanitised, display.get(), maximum);

    if (((flags >> 4) & 1) == (mode == NameMode::ShortNames)) CheckFolders(sanitised);
  }
  std::filesystem::remove_all(ScratchFolder(), error);
  return 0;
}
