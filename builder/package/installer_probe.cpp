// Tells an installer from any other file: a Windows program whose settings block points at an archive behind it.
#include "package/installer_probe.h"

#include "encoder/bytes.h"
#include "format/format.h"
#include "identity/pe_image.h"
#include "platform/host/readable_file.h"

std::optional<std::string> InstallerProblem(const std::string& path) {
  ReadableFile file(path);
  const std::optional<os::FileStatus> status = file.IsOpen() ? file.Status() : std::nullopt;
  if (!status) return "cannot be read: " + os::LastProblem();
  const uint64_t length = status->Size;
  if (length < SettingsBlockEnd)
    return "it is " + std::to_string(length) + " bytes, too short to hold a settings block";
  Bytes head(SettingsBlockEnd);
  if (!file.ReadAllAt(head.data(), head.size(), 0)) return std::string("cannot be read");
  const std::optional<uint32_t> peHeader = PeSignatureOffset(head);
  uint8_t signature[4] = {};
  const bool program = peHeader && uint64_t{*peHeader} + sizeof signature <= length &&
                       file.ReadAllAt(signature, sizeof signature, *peHeader) && IsPeSignature(signature);
  if (!program) return std::string("it is no Windows program");
  const int32_t archiveOffset = static_cast<int32_t>(ReadU32(&head[SettingsBlockOffset]));
  if (archiveOffset < static_cast<int32_t>(SettingsBlockEnd) || static_cast<uint64_t>(archiveOffset) > length)
    return "its settings block puts the archive at offset " + std::to_string(archiveOffset) + ", outside the " +
           std::to_string(SettingsBlockEnd) + " to " + std::to_string(length) + " bytes where an archive can lie";
  return std::nullopt;
}
