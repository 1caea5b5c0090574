// Fixtures of the identity tests: a small PE32 image laid out as the stub is (the settings block's range free, the
// PE headers behind it, a code section and the resource section last), and icon images.
#pragma once
#include <cstdint>
#include <vector>

#include "identity/resources.h"

namespace pe_fixture {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t PeOffset = 0x460;
inline constexpr uint32_t OptionalHeader = PeOffset + 24;
inline constexpr uint32_t SectionTable = OptionalHeader + 224;
inline constexpr uint32_t ResourceSectionHeader = SectionTable + 40;
inline constexpr uint32_t ResourceAddress = 0x2000;
inline constexpr uint32_t ResourceRawPointer = 0x800;

// The image with the resources encoded into its .rsrc section.
Bytes ImageWith(const std::vector<Resource>& resources);
// The image with a resource section of exactly these bytes.
Bytes ImageWithSection(const Bytes& resourceSection);

// A bitmap image as icons hold it: the header, a palette when the colours need one, the colour rows, the mask.
Bytes IconBitmap(uint32_t size, uint16_t bitCount);

}  // namespace pe_fixture
