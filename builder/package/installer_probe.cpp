// Tells an installer from any other file: a Windows program whose settings block points at an archive behind it.
#include "package/installer_probe.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "encoder/bytes.h"
#include "format/format.h"

namespace {

constexpr uint32_t NewHeaderPointerOffset = 0x3C;  // e_lfanew: where the PE header begins
constexpr uint32_t SettingsEnd = SettingsBlockOffset + SettingsBlockSize;

}  // namespace

std::optional<std::string> InstallerProblem(const std::string& path) {
  errno = 0;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::string("cannot be read: ") + std::strerror(errno);
  const auto length = static_cast<uint64_t>(file.tellg());
  if (length < SettingsEnd)
    return "it is " + std::to_string(length) + " bytes, too short to hold a settings block";
  Bytes head(SettingsEnd);
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
    return std::string("cannot be read");
  const uint32_t peHeader = ReadU32(&head[NewHeaderPointerOffset]);
  char signature[4] = {};
  const bool program = head[0] == 'M' && head[1] == 'Z' && uint64_t{peHeader} + sizeof signature <= length &&
                       file.seekg(peHeader) && file.read(signature, sizeof signature) &&
                       std::memcmp(signature, "PE\0\0", sizeof signature) == 0;
  if (!program) return std::string("it is no Windows program");
  const int32_t archiveOffset = static_cast<int32_t>(ReadU32(&head[SettingsBlockOffset]));
  if (archiveOffset < static_cast<int32_t>(SettingsEnd) || static_cast<uint64_t>(archiveOffset) > length)
    return "its settings block puts the archive at offset " + std::to_string(archiveOffset) + ", outside the " +
           std::to_string(SettingsEnd) + " to " + std::to_string(length) + " bytes where an archive can lie";
  return std::nullopt;
}
