// Names that Windows cannot create as they stand: device names, characters it forbids, trailing dots and spaces.
#include "package/windows_names.h"

#include <array>
#include <cstdint>

#include "package/printable.h"

namespace {

constexpr std::array<std::string_view, 22> DeviceNames = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
constexpr std::string_view ForbiddenCharacters = "<>:\"|?*";

// Windows opens the device for its name with any extension, and with blanks before the extension.
bool IsDeviceName(std::string_view name) {
  std::string base = FoldedCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const std::string_view device : DeviceNames)
    if (base == device) return true;
  return false;
}

}  // namespace

std::string FoldedCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

std::optional<std::string> WindowsNameProblem(std::string_view name) {
  if (name == "." || name == "..") return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<uint8_t>(name[i]);
    if (byte < 0x20) return "holds the control byte " + Printable(name.substr(i, 1)) + ", which Windows does not allow";
    const bool secondByte = name[i] == '|' && i > 0 && static_cast<uint8_t>(name[i - 1]) >= 0x80;
    if (ForbiddenCharacters.find(name[i]) != std::string_view::npos && !secondByte)
      return std::string("holds the character ") + name[i] + ", which Windows does not allow in names";
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "ends with a dot or a blank, which Windows drops";
  if (IsDeviceName(name)) return "is the name of a device on Windows, which opens the device, not a file";
  return std::nullopt;
}
