// PE32 images as mksfx and the stub's post-link step read them: the headers, the section table, where an address
// lies in the file, and the checksum.
#include "identity/pe_image.h"

#include <stdexcept>
#include <string>

#include "format/format.h"
#include "identity/pe_format.h"

namespace {

[[noreturn]] void Damaged(const std::string& what) { throw std::runtime_error("damaged PE image: " + what); }

}  // namespace

uint32_t PeImage::DirectoryOffset(uint32_t index) const {
  return OptionalHeader + OptDirectories + index * DirectoryEntrySize;
}

uint32_t PeImage::SectionTableEnd() const {
  return SectionTable + static_cast<uint32_t>(Sections.size()) * SectionHeaderSize;
}

uint32_t PeImage::CheckSumOffset() const { return OptionalHeader + OptCheckSum; }
uint32_t PeImage::SizeOfImageOffset() const { return OptionalHeader + OptSizeOfImage; }
uint32_t PeImage::SizeOfInitializedDataOffset() const { return OptionalHeader + OptSizeOfInitializedData; }

const PeSection* PeImage::SectionHolding(uint32_t rva, uint32_t size) const {
  for (const PeSection& section : Sections)
    if (rva >= section.VirtualAddress && uint64_t{rva} - section.VirtualAddress + size <= section.RawSize)
      return &section;
  return nullptr;
}

std::optional<uint32_t> PeSignatureOffset(std::span<const uint8_t> fileStart) {
  if (fileStart.size() < DosHeaderSize || ReadU16(fileStart.data()) != DosSignature) return std::nullopt;
  return ReadU32(fileStart.data() + DosNewHeader);
}

bool IsPeSignature(std::span<const uint8_t> bytes) { return bytes.size() >= 4 && ReadU32(bytes.data()) == PeSignature; }

PeImage ParsePeImage(std::span<const uint8_t> file) {
  const uint8_t* p = file.data();
  const uint64_t size = file.size();
  const std::optional<uint32_t> peOffset = PeSignatureOffset(file);
  if (!peOffset) Damaged("no MZ header");
  if (uint64_t{*peOffset} + 4 + CoffHeaderSize > size || !IsPeSignature(file.subspan(*peOffset)))
    Damaged("no PE header");
  PeImage image{};
  image.PeHeader = *peOffset;
  const uint32_t coff = image.CoffHeader();
  image.Machine = ReadU16(p + coff + CoffMachine);
  image.OptionalHeader = coff + CoffHeaderSize;
  const uint32_t optionalSize = ReadU16(p + coff + CoffOptionalSize);
  if (optionalSize < OptDirectories || uint64_t{image.OptionalHeader} + optionalSize > size)
    Damaged("the optional header is cut short");
  if (ReadU16(p + image.OptionalHeader) != MagicPe32) Damaged("not a 32-bit image");
  image.SectionAlignment = ReadU32(p + image.OptionalHeader + OptSectionAlignment);
  image.FileAlignment = ReadU32(p + image.OptionalHeader + OptFileAlignment);
  if (!IsPowerOfTwo(image.FileAlignment) || !IsPowerOfTwo(image.SectionAlignment) ||
      image.SectionAlignment < image.FileAlignment)
    Damaged("bad section or file alignment");
  const uint32_t directoryCount = ReadU32(p + image.OptionalHeader + OptDirectoryCount);
  if (directoryCount > MaxDirectories || OptDirectories + directoryCount * DirectoryEntrySize > optionalSize)
    Damaged("bad number of data directories");
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const uint8_t* entry = p + image.DirectoryOffset(i);
    image.Directories.push_back({ReadU32(entry), ReadU32(entry + 4)});
  }
  image.DllCharacteristics = ReadU16(p + image.OptionalHeader + OptDllCharacteristics);
  image.Relocatable = (ReadU16(p + coff + CoffCharacteristics) & CoffRelocationsStripped) == 0 &&
                      image.Directory(BaseRelocationDirectory).Size != 0;

  const uint32_t sectionCount = ReadU16(p + coff + CoffSectionCount);
  image.SectionTable = image.OptionalHeader + optionalSize;
  if (sectionCount == 0 || sectionCount > MaxSections) Damaged("bad number of sections");
  if (uint64_t{image.SectionTable} + uint64_t{sectionCount} * SectionHeaderSize > size)
    Damaged("the section table is cut short");
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint32_t at = image.SectionTable + i * SectionHeaderSize;
    PeSection section{at, ReadU32(p + at + SecVirtualAddress), ReadU32(p + at + SecVirtualSize),
                      ReadU32(p + at + SecRawPointer), ReadU32(p + at + SecRawSize)};
    if (section.RawSize != 0 && uint64_t{section.RawPointer} + section.RawSize > size)
      Damaged("section " + std::to_string(i + 1) + " reaches beyond the file");
    image.Sections.push_back(section);
  }
  return image;
}

void PeChecksum::Count(uint64_t at, uint8_t byte) {
  if (at >= FieldOffset && at < FieldOffset + 4) return;
  Sum += (at & 1) != 0 ? uint64_t{byte} << 8 : byte;
}

void PeChecksum::Add(std::span<const uint8_t> data) {
  for (const uint8_t byte : data) Count(Length++, byte);
}

void PeChecksum::Fill(uint64_t offset, std::span<const uint8_t> data) {
  for (const uint8_t byte : data) Count(offset++, byte);
}

// Adding every word first and folding the carries afterwards gives the same sum as folding after each addition.
uint32_t PeChecksum::Value() const {
  uint64_t folded = Sum;
  while (folded > 0xFFFF) folded = (folded & 0xFFFF) + (folded >> 16);
  return static_cast<uint32_t>(folded + Length);
}
