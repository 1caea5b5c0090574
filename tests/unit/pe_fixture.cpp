// Fixtures of the identity tests: a small PE32 image laid out as the stub is (the settings block's range free, the
// PE headers behind it, a code section and the resource section last), and icon images.
#include "pe_fixture.h"

#include <cstring>

#include "format/format.h"

namespace pe_fixture {

namespace {

constexpr uint32_t FileAlignment = 0x200;
constexpr uint32_t SectionAlignment = 0x1000;

void PutSection(Bytes& image, uint32_t header, const char* name, uint32_t address, uint32_t size, uint32_t raw,
                uint32_t characteristics) {
  std::memcpy(image.data() + header, name, std::strlen(name));
  WriteU32(image.data() + header + 8, size);
  WriteU32(image.data() + header + 12, address);
  WriteU32(image.data() + header + 16, (size + FileAlignment - 1) / FileAlignment * FileAlignment);
  WriteU32(image.data() + header + 20, raw);
  WriteU32(image.data() + header + 36, characteristics);
}

}  // namespace

Bytes ImageWithSection(const Bytes& resourceSection) {
  const uint32_t rawSize = static_cast<uint32_t>((resourceSection.size() + FileAlignment - 1) / FileAlignment * FileAlignment);
  Bytes image(ResourceRawPointer + rawSize, 0);
  uint8_t* p = image.data();
  WriteU16(p, 0x5A4D);
  WriteU32(p + 0x3C, PeOffset);
  WriteU32(p + PeOffset, 0x4550);
  WriteU16(p + PeOffset + 4, 0x014C);         // i386
  WriteU16(p + PeOffset + 6, 2);              // sections
  WriteU16(p + PeOffset + 20, 224);           // optional header size
  WriteU16(p + PeOffset + 22, 0x0102);        // executable, 32-bit
  uint8_t* o = p + OptionalHeader;
  WriteU16(o, 0x010B);
  WriteU32(o + 8, rawSize);                   // SizeOfInitializedData: the resources'
  WriteU32(o + 16, 0x1000);                   // entry point
  WriteU32(o + 28, 0x400000);                 // image base
  WriteU32(o + 32, SectionAlignment);
  WriteU32(o + 36, FileAlignment);
  WriteU16(o + 40, 4);                        // operating system version
  WriteU16(o + 48, 4);                        // subsystem version
  WriteU32(o + 56, ResourceAddress + (static_cast<uint32_t>(resourceSection.size()) + SectionAlignment - 1) / SectionAlignment * SectionAlignment);
  WriteU32(o + 60, 0x600);                    // SizeOfHeaders
  WriteU16(o + 68, 2);                        // GUI
  WriteU32(o + 92, 16);
  WriteU32(o + 96 + 2 * 8, ResourceAddress);
  WriteU32(o + 96 + 2 * 8 + 4, static_cast<uint32_t>(resourceSection.size()));
  PutSection(image, SectionTable, ".text", 0x1000, 4, 0x600, 0x60000020);
  p[0x600] = 0xC3;  // ret
  PutSection(image, ResourceSectionHeader, ".rsrc", ResourceAddress, static_cast<uint32_t>(resourceSection.size()),
             ResourceRawPointer, 0x40000040);
  std::memcpy(image.data() + ResourceRawPointer, resourceSection.data(), resourceSection.size());
  return image;
}

Bytes ImageWith(const std::vector<Resource>& resources) {
  return ImageWithSection(EncodeResources(resources, ResourceAddress));
}

Bytes IconBitmap(uint32_t size, uint16_t bitCount) {
  const uint32_t palette = bitCount <= 8 ? (1u << bitCount) * 4 : 0;
  const uint32_t colourRow = (size * bitCount + 31) / 32 * 4;
  const uint32_t maskRow = (size + 31) / 32 * 4;
  Bytes data(40 + palette + (colourRow + maskRow) * size, 0x5A);
  WriteU32(data.data(), 40);
  WriteU32(data.data() + 4, size);
  WriteU32(data.data() + 8, 2 * size);
  WriteU16(data.data() + 12, 1);
  WriteU16(data.data() + 14, bitCount);
  WriteU32(data.data() + 16, 0);
  WriteU32(data.data() + 32, 0);
  return data;
}

}  // namespace pe_fixture
