// An installer's identity as list, test and extract find it: read from the image in front of its archive, and
// the code page its names are taken in.
#include "cli/installer_identity.h"

#include <stdexcept>
#include <vector>

#include "format/format.h"
#include "platform/host/readable_file.h"

namespace {

// The stub is some 30 KB; an image that claims far more is read no further.
constexpr uint64_t MaxImageBytes = 32u << 20;

std::vector<uint8_t> ReadImage(const std::string& path) {
  ReadableFile file(path);
  const std::optional<os::FileStatus> status = file.IsOpen() ? file.Status() : std::nullopt;
  if (!status) throw std::runtime_error("cannot open the installer");
  const uint64_t size = status->Size;
  // The archive begins where the image ends; without a settings block the whole file may be the image.
  uint8_t offset[4] = {};
  const uint64_t archiveOffset = file.ReadAllAt(offset, sizeof offset, SettingsBlockOffset) ? ReadU32(offset) : size;
  const uint64_t length = archiveOffset > 0 && archiveOffset <= size ? archiveOffset : size;
  if (length > MaxImageBytes) throw std::runtime_error("the image in front of the archive is over 32 MiB");
  std::vector<uint8_t> image(length);
  if (!file.ReadAllAt(image.data(), image.size(), 0)) throw std::runtime_error("cannot read the installer");
  return image;
}

}  // namespace

InstallerIdentityReading ReadInstallerIdentity(const std::string& installerPath, std::optional<uint32_t> givenCodePage) {
  InstallerIdentityReading reading;
  try {
    reading.Identity = ReadIdentity(ReadImage(installerPath));
    reading.CodePage = NamesCodePage(*reading.Identity);
  } catch (const std::runtime_error& error) {
    reading.Problem = error.what();
  }
  if (givenCodePage) reading.CodePage = *givenCodePage;
  reading.CodePageGiven = givenCodePage.has_value();
  return reading;
}
