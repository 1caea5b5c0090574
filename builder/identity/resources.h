// A PE image's resources as a list, read from its resource section and written back as one: types, names and
// languages in the three-level directory that Windows searches.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "identity/pe_image.h"

// A resource's type or name: a number, or a name as the image stores it (UTF-16).
struct ResourceKey {
  uint16_t Id = 0;
  std::u16string Name;  // empty: the key is Id

  bool operator==(const ResourceKey&) const = default;
};

inline constexpr uint16_t ResourceTypeIcon = 3;
inline constexpr uint16_t ResourceTypeRcData = 10;
inline constexpr uint16_t ResourceTypeGroupIcon = 14;
inline constexpr uint16_t ResourceTypeVersion = 16;
inline constexpr uint16_t ResourceTypeManifest = 24;

struct Resource {
  ResourceKey Type;
  ResourceKey Name;
  uint16_t Language = 0;
  uint32_t CodePage = 0;  // the data entry's code page field, kept as it was
  std::vector<uint8_t> Data;
};

// Most bytes of resource data that are read or written; a directory whose entries repeat one large block cannot
// make more of it.
inline constexpr uint64_t MaxResourceBytes = 16u << 20;

// The resources of an image, in directory order; none when it has no resource directory. Throws
// std::runtime_error saying what is damaged.
std::vector<Resource> ReadResources(std::span<const uint8_t> file, const PeImage& image);

// The resource section's bytes for the resources, placed at address sectionAddress: every directory sorted as
// Windows searches it (names before numbers, names by their upper-case form, numbers rising).
std::vector<uint8_t> EncodeResources(std::vector<Resource> resources, uint32_t sectionAddress);
