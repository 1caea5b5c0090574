// PE32 images as mksfx reads and changes them: the headers, the section table, where an address lies in the file,
// and the checksum.
#include "identity/pe_image.h"

#include <stdexcept>
#include <string>

#include "format/format.h"

namespace {

constexpr uint32_t DosSignature = 0x5A4D;    // "MZ"
constexpr uint32_t PeSignature = 0x00004550;  // "PE\0\0"
constexpr uint32_t DosNewHeaderField = 0x3C;
constexpr uint32_t CoffHeaderSize = 20;
constexpr uint32_t CoffSectionCountField = 2;
constexpr uint32_t CoffOptionalSizeField = 16;
constexpr uint16_t MagicPe32 = 0x010B;
constexpr uint32_t OptionalSizeOfInitializedData = 8;
constexpr uint32_t OptionalSectionAlignment = 32;
constexpr uint32_t OptionalFileAlignment = 36;
constexpr uint32_t OptionalSizeOfImage = 56;
constexpr uint32_t OptionalCheckSum = 64;
constexpr uint32_t OptionalDirectoryCount = 92;
constexpr uint32_t OptionalDirectories = 96;
constexpr uint32_t DirectoryEntrySize = 8;
constexpr uint32_t MaxDirectories = 16;
constexpr uint32_t MaxSections = 96;  // the most the Windows loader takes
constexpr uint32_t SectionVirtualAddressField = 12;
constexpr uint32_t SectionRawPointerField = 20;

[[noreturn]] void Damaged(const std::string& what) { throw std::runtime_error("damaged PE image: " + what); }

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

uint32_t PeImage::DirectoryOffset(uint32_t index) const {
  return OptionalHeader + OptionalDirectories + index * DirectoryEntrySize;
}

uint32_t PeImage::CheckSumOffset() const { return OptionalHeader + OptionalCheckSum; }
uint32_t PeImage::SizeOfImageOffset() const { return OptionalHeader + OptionalSizeOfImage; }
uint32_t PeImage::SizeOfInitializedDataOffset() const { return OptionalHeader + OptionalSizeOfInitializedData; }

const PeSection* PeImage::SectionHolding(uint32_t rva, uint32_t size) const {
  for (const PeSection& section : Sections)
    if (rva >= section.VirtualAddress && uint64_t{rva} - section.VirtualAddress + size <= section.RawSize)
      return &section;
  return nullptr;
}

PeImage ParsePeImage(std::span<const uint8_t> file) {
  const uint8_t* p = file.data();
  const uint64_t size = file.size();
  if (size < DosNewHeaderField + 4 || ReadU16(p) != DosSignature) Damaged("no MZ header");
  const uint32_t peOffset = ReadU32(p + DosNewHeaderField);
  if (uint64_t{peOffset} + 4 + CoffHeaderSize > size || ReadU32(p + peOffset) != PeSignature) Damaged("no PE header");
  const uint32_t coff = peOffset + 4;
  PeImage image{};
  image.OptionalHeader = coff + CoffHeaderSize;
  const uint32_t optionalSize = ReadU16(p + coff + CoffOptionalSizeField);
  if (optionalSize < OptionalDirectories || uint64_t{image.OptionalHeader} + optionalSize > size)
    Damaged("the optional header is cut short");
  if (ReadU16(p + image.OptionalHeader) != MagicPe32) Damaged("not a 32-bit image");
  image.SectionAlignment = ReadU32(p + image.OptionalHeader + OptionalSectionAlignment);
  image.FileAlignment = ReadU32(p + image.OptionalHeader + OptionalFileAlignment);
  if (!IsPowerOfTwo(image.FileAlignment) || !IsPowerOfTwo(image.SectionAlignment) ||
      image.SectionAlignment < image.FileAlignment)
    Damaged("bad section or file alignment");
  const uint32_t directoryCount = ReadU32(p + image.OptionalHeader + OptionalDirectoryCount);
  if (directoryCount > MaxDirectories || OptionalDirectories + directoryCount * DirectoryEntrySize > optionalSize)
    Damaged("bad number of data directories");
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const uint8_t* entry = p + image.DirectoryOffset(i);
    image.Directories.push_back({ReadU32(entry), ReadU32(entry + 4)});
  }

  const uint32_t sectionCount = ReadU16(p + coff + CoffSectionCountField);
  const uint32_t table = image.OptionalHeader + optionalSize;
  if (sectionCount == 0 || sectionCount > MaxSections) Damaged("bad number of sections");
  if (uint64_t{table} + uint64_t{sectionCount} * SectionHeaderSize > size) Damaged("the section table is cut short");
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint32_t at = table + i * SectionHeaderSize;
    PeSection section{at, ReadU32(p + at + SectionVirtualAddressField), ReadU32(p + at + SectionVirtualSizeField),
                      ReadU32(p + at + SectionRawPointerField), ReadU32(p + at + SectionRawSizeField)};
    if (section.RawSize != 0 && uint64_t{section.RawPointer} + section.RawSize > size)
      Damaged("section " + std::to_string(i + 1) + " reaches beyond the file");
    image.Sections.push_back(section);
  }
  return image;
}

void PeChecksum::Add(std::span<const uint8_t> data) {
  for (const uint8_t byte : data) {
    const uint64_t at = Length++;
    if (at >= FieldOffset && at < FieldOffset + 4) continue;
    Sum += (at & 1) != 0 ? uint64_t{byte} << 8 : byte;
  }
}

// Adding every word first and folding the carries afterwards gives the same sum as folding after each addition.
uint32_t PeChecksum::Value() const {
  uint64_t folded = Sum;
  while (folded > 0xFFFF) folded = (folded & 0xFFFF) + (folded >> 16);
  return static_cast<uint32_t>(folded + Length);
}
