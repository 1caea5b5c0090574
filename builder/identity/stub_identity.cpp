// The identity an installer shows Windows and its users, written into a copy of the stub's resources and read
// back: the manifest, the code page record, version information and the icon.
#include "identity/stub_identity.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "format/format.h"
#include "identity/resources.h"
#include "platform/resource_ids.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t ManifestId = 1;       // CREATEPROCESS_MANIFEST_RESOURCE_ID
constexpr uint16_t VersionId = 1;        // VS_VERSION_INFO
constexpr uint16_t ProgramIconGroup = IDI_ICON1;  // the icon the install dialog loads
const std::u16string CodePageRecordName = u"CODEPAGE";
// The stub's own resources are US English; what replaces one of them keeps its language.
constexpr uint16_t StubLanguage = 0x0409;
constexpr uint32_t InitializedData = 0x40;  // IMAGE_SCN_CNT_INITIALIZED_DATA

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error(what); }

bool Is(const Resource& resource, uint16_t type, const ResourceKey& name) {
  return resource.Type == ResourceKey{type, {}} && resource.Name == name;
}

// Puts data in place of every language of the resource, in the language of the first it replaces.
void Replace(std::vector<Resource>& resources, uint16_t type, const ResourceKey& name, Bytes data) {
  uint16_t language = StubLanguage;
  const auto old = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) { return Is(r, type, name); });
  if (old != resources.end()) language = old->Language;
  std::erase_if(resources, [&](const Resource& r) { return Is(r, type, name); });
  resources.push_back({ResourceKey{type, {}}, name, language, 0, std::move(data)});
}

// The program icon's group and the images only it used give way to the new images, numbered after the others.
void ReplaceIcon(std::vector<Resource>& resources, const std::vector<IconImage>& images) {
  std::vector<uint16_t> keep, drop;
  for (const Resource& resource : resources) {
    if (resource.Type != ResourceKey{ResourceTypeGroupIcon, {}}) continue;
    std::vector<uint16_t>& ids = resource.Name == ResourceKey{ProgramIconGroup, {}} ? drop : keep;
    for (const IconGroupEntry& entry : DecodeIconGroup(resource.Data)) ids.push_back(entry.Id);
  }
  std::erase_if(resources, [&](const Resource& r) {
    return r.Type == ResourceKey{ResourceTypeIcon, {}} && r.Name.Name.empty() &&
           std::count(drop.begin(), drop.end(), r.Name.Id) != 0 && std::count(keep.begin(), keep.end(), r.Name.Id) == 0;
  });
  uint32_t firstId = 1;
  for (const Resource& resource : resources)
    if (resource.Type == ResourceKey{ResourceTypeIcon, {}} && resource.Name.Name.empty())
      firstId = std::max<uint32_t>(firstId, resource.Name.Id + 1u);
  if (firstId + images.size() - 1 > UINT16_MAX) Refuse("the stub has no numbers left for the icon's images");
  for (size_t i = 0; i < images.size(); ++i)
    resources.push_back({ResourceKey{ResourceTypeIcon, {}}, ResourceKey{static_cast<uint16_t>(firstId + i), {}},
                         StubLanguage, 0, images[i].Data});
  Replace(resources, ResourceTypeGroupIcon, ResourceKey{ProgramIconGroup, {}},
          EncodeIconGroup(images, static_cast<uint16_t>(firstId)));
}

// The section that holds the resource directory, checked to be one that can be written anew and grow.
const PeSection& GrowableResourceSection(std::span<const uint8_t> stub, const PeImage& image) {
  if (image.Directory(CertificateDirectory).Size != 0)
    Refuse("the stub is signed: sign the installer mksfx makes instead");
  const DataDirectory resources = image.Directory(ResourceDirectory);
  const PeSection* section = image.SectionHolding(resources.Address, resources.Size);
  if (resources.Size == 0 || section == nullptr) Refuse("the stub has no resource section");
  if (resources.Address != section->VirtualAddress) Refuse("the stub's resources do not begin their section");
  for (const PeSection& other : image.Sections)
    if (&other != section && (other.VirtualAddress >= section->VirtualAddress || other.RawPointer >= section->RawPointer))
      Refuse("the stub's resource section is not its last, so it cannot grow");
  if (uint64_t{section->RawPointer} + section->RawSize != stub.size())
    Refuse("the stub holds data behind its resource section");
  for (uint32_t i = 0; i < image.Directories.size(); ++i) {
    const DataDirectory other = image.Directories[i];
    if (i != ResourceDirectory && other.Size != 0 && other.Address + uint64_t{other.Size} > section->VirtualAddress)
      Refuse("data directory " + std::to_string(i) + " of the stub lies in its resource section");
  }
  return *section;
}

}  // namespace

std::vector<uint8_t> ApplyIdentity(std::span<const uint8_t> stub, const IdentityRequest& request) {
  const PeImage image = ParsePeImage(stub);
  const PeSection& section = GrowableResourceSection(stub, image);
  std::vector<Resource> resources = ReadResources(stub, image);

  const std::string manifest = MakeManifest(request.Level, request.CodePage);
  Replace(resources, ResourceTypeManifest, ResourceKey{ManifestId, {}}, Bytes(manifest.begin(), manifest.end()));
  Bytes record(4);
  WriteU32(record.data(), request.CodePage);
  Replace(resources, ResourceTypeRcData, ResourceKey{0, CodePageRecordName}, record);
  if (request.Version) Replace(resources, ResourceTypeVersion, ResourceKey{VersionId, {}}, EncodeVersionInfo(*request.Version));
  if (!request.Icon.empty()) ReplaceIcon(resources, request.Icon);

  const Bytes encoded = EncodeResources(std::move(resources), section.VirtualAddress);
  const auto rawSize = static_cast<uint32_t>(AlignUp(encoded.size(), image.FileAlignment));
  Bytes out(stub.begin(), stub.begin() + section.RawPointer);
  out.insert(out.end(), encoded.begin(), encoded.end());
  out.resize(uint64_t{section.RawPointer} + rawSize);

  WriteU32(out.data() + section.HeaderOffset + SecVirtualSize, static_cast<uint32_t>(encoded.size()));
  WriteU32(out.data() + section.HeaderOffset + SecRawSize, rawSize);
  WriteU32(out.data() + image.DirectoryOffset(ResourceDirectory) + 4, static_cast<uint32_t>(encoded.size()));
  WriteU32(out.data() + image.SizeOfImageOffset(),
           static_cast<uint32_t>(AlignUp(uint64_t{section.VirtualAddress} + encoded.size(), image.SectionAlignment)));
  if ((ReadU32(out.data() + section.HeaderOffset + SecCharacteristics) & InitializedData) != 0) {
    uint8_t* initialised = out.data() + image.SizeOfInitializedDataOffset();
    WriteU32(initialised, ReadU32(initialised) - section.RawSize + rawSize);
  }
  return out;
}

InstallerIdentity ReadIdentity(std::span<const uint8_t> image) {
  InstallerIdentity identity;
  const PeImage pe = ParsePeImage(image);
  identity.DllCharacteristics = pe.DllCharacteristics;
  identity.Relocatable = pe.Relocatable;
  for (const Resource& resource : ReadResources(image, pe)) {
    if (Is(resource, ResourceTypeManifest, ResourceKey{ManifestId, {}}) && !identity.Manifest) {
      identity.Manifest = SummariseManifest(std::string_view(reinterpret_cast<const char*>(resource.Data.data()), resource.Data.size()));
    } else if (Is(resource, ResourceTypeRcData, ResourceKey{0, CodePageRecordName}) && !identity.RecordedCodePage) {
      if (resource.Data.size() != 4 || !IsInstallerCodePage(ReadU32(resource.Data.data())))
        Refuse("damaged resources: the code page record names no code page of installers");
      identity.RecordedCodePage = ReadU32(resource.Data.data());
    } else if (resource.Type == ResourceKey{ResourceTypeVersion, {}} && !identity.Version) {
      identity.Version = DecodeVersionInfo(resource.Data);
    } else if (Is(resource, ResourceTypeGroupIcon, ResourceKey{ProgramIconGroup, {}}) && identity.Icon.empty()) {
      identity.Icon = DecodeIconGroup(resource.Data);
    }
  }
  return identity;
}

uint32_t NamesCodePage(const InstallerIdentity& identity) {
  if (identity.RecordedCodePage) return *identity.RecordedCodePage;
  if (identity.Manifest && identity.Manifest->ActiveCodePage == "UTF-8") return CodePageUtf8;
  return DefaultCodePage;
}
