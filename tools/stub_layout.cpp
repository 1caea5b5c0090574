// Moves a stub's DOS program and PE headers behind the settings block and shifts what the move displaces.
#include "stub_layout.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "format/format.h"
#include "identity/pe_format.h"
#include "identity/pe_image.h"

namespace {

// DOS header fields beyond the PE layout's own.
constexpr uint32_t DosLastPageBytes = 0x02;
constexpr uint32_t DosPageCount = 0x04;
constexpr uint32_t DosHeaderParagraphs = 0x08;
constexpr uint32_t DosMinAlloc = 0x0A;
constexpr uint32_t DosMaxAlloc = 0x0C;
constexpr uint32_t DosInitialSp = 0x10;
constexpr uint32_t DosRelocationTable = 0x18;

// COFF symbols, relocations and line numbers, which the move shifts.
constexpr uint32_t CoffSymbolTable = 8;
constexpr uint32_t CoffSymbolCount = 12;
constexpr uint32_t SymbolRecordSize = 18;
constexpr uint32_t SecRelocationPointer = 24;
constexpr uint32_t SecLineNumberPointer = 28;
constexpr uint32_t SecRelocationCount = 32;
constexpr uint32_t SecLineNumberCount = 34;
constexpr uint32_t RelocationRecordSize = 10;
constexpr uint32_t LineNumberRecordSize = 6;

// Debug directory entries.
constexpr uint32_t DebugEntrySize = 28;
constexpr uint32_t DebugDataSize = 16;
constexpr uint32_t DebugDataPointer = 24;

// The DOS program, as DOS sees the file: the header takes whole paragraphs up to the first one behind the
// settings block, so the loaded code begins there and the block sits inside the header, which DOS skips.
constexpr uint32_t Paragraph = 16;
constexpr uint32_t DosPageSize = 512;
constexpr uint32_t DosProgramParagraph = (SettingsBlockEnd + Paragraph - 1) / Paragraph;
constexpr uint32_t DosProgramOffset = DosProgramParagraph * Paragraph;
constexpr uint32_t DosStackBytes = 256;

// Real-mode code at the load segment's offset 0: DS = CS, print the '$'-terminated text behind the code
// (DOS function 9), exit with status 1 (function 4Ch).
constexpr uint8_t DosCode[] = {
    0x0E,              // push cs
    0x1F,              // pop ds
    0xBA, 0x0E, 0x00,  // mov dx, 14: the text's offset, right behind this code
    0xB4, 0x09,        // mov ah, 9
    0xCD, 0x21,        // int 21h
    0xB8, 0x01, 0x4C,  // mov ax, 4C01h
    0xCD, 0x21,        // int 21h
};
static_assert(sizeof(DosCode) == 14);
constexpr char DosText[] = "This program cannot be run in DOS mode.\r\n$";
constexpr uint32_t DosProgramSize = sizeof(DosCode) + sizeof(DosText) - 1;
constexpr uint32_t DosImageEnd = DosProgramOffset + DosProgramSize;
constexpr uint32_t DosLoadSize = (DosProgramSize + Paragraph - 1) / Paragraph * Paragraph;
constexpr uint32_t NewPeOffset = (DosImageEnd + 7) / 8 * 8;
static_assert(DosProgramOffset >= SettingsBlockEnd && NewPeOffset >= DosImageEnd);

// What the move needs to know beyond the headers the PE reader parses.
struct Layout {
  uint32_t firstVirtualAddress;
  uint32_t dataStart;  // lowest file offset of any section's raw data
};

// The shared PE reader's checks, and the move's own: an i386 image whose DOS header ends before the PE header
// and whose file alignment a raw pointer can keep.
std::string ParseHeaders(std::span<const uint8_t> file, PeImage& image) {
  const std::optional<uint32_t> peOffset = PeSignatureOffset(file);
  if (peOffset && *peOffset < DosHeaderSize) return "e_lfanew points into the DOS header";
  try {
    image = ParsePeImage(file);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  if (image.Machine != MachineI386) return "not an i386 image";
  if (image.FileAlignment > 0x10000) return "bad file alignment";
  return {};
}

// Finds the lowest virtual address and the start of the raw data, and checks each section's other file ranges.
std::string ScanSections(std::span<const uint8_t> file, const PeImage& image, Layout& layout) {
  const uint64_t size = file.size();
  layout.firstVirtualAddress = UINT32_MAX;
  layout.dataStart = UINT32_MAX;
  for (const PeSection& section : image.Sections) {
    const uint8_t* s = file.data() + section.HeaderOffset;
    const uint32_t relocations = ReadU32(s + SecRelocationPointer);
    const uint32_t lineNumbers = ReadU32(s + SecLineNumberPointer);
    if (section.VirtualAddress < layout.firstVirtualAddress) layout.firstVirtualAddress = section.VirtualAddress;
    if (section.RawSize != 0 && section.RawPointer < layout.dataStart) layout.dataStart = section.RawPointer;
    if (relocations != 0 &&
        uint64_t{relocations} + uint64_t{ReadU16(s + SecRelocationCount)} * RelocationRecordSize > size)
      return "section relocations beyond the file";
    if (lineNumbers != 0 &&
        uint64_t{lineNumbers} + uint64_t{ReadU16(s + SecLineNumberCount)} * LineNumberRecordSize > size)
      return "section line numbers beyond the file";
  }
  if (layout.dataStart == UINT32_MAX) return "no section has raw data";
  if (layout.dataStart < image.SectionTableEnd()) return "section raw data overlaps the headers";
  return {};
}

// Refuses data directories whose contents the move would lose or could not follow.
std::string CheckDirectories(const PeImage& image, const Layout& layout) {
  for (uint32_t i = 0; i < image.Directories.size(); ++i) {
    const DataDirectory d = image.Directories[i];
    if (d.Address == 0 && d.Size == 0) continue;
    if (i == CertificateDirectory) return "the image carries a certificate table; sign it after the re-layout";
    if (d.Address < layout.firstVirtualAddress) return "data directory " + std::to_string(i) + " lies in the headers";
  }
  return {};
}

// Moves a file offset that points into the data by delta; 0 means "none" and stays.
bool ShiftOffset(uint8_t* field, const Layout& layout, uint64_t fileSize, uint32_t delta) {
  const uint32_t offset = ReadU32(field);
  if (offset == 0) return true;
  if (offset < layout.dataStart || offset > fileSize) return false;
  WriteU32(field, offset + delta);
  return true;
}

// Finds the debug directory's entries in the input through the section that maps them.
std::string LocateDebugEntries(const PeImage& image, uint32_t& offset, uint32_t& count) {
  count = 0;
  const DataDirectory debug = image.Directory(DebugDirectory);
  if (debug.Size == 0) return {};
  if (debug.Size % DebugEntrySize != 0) return "bad debug directory size";
  const PeSection* section = image.SectionHolding(debug.Address, debug.Size);
  if (section == nullptr) return "debug directory outside the sections' raw data";
  offset = section->RawPointer + (debug.Address - section->VirtualAddress);
  count = debug.Size / DebugEntrySize;
  return {};
}

void WriteDosProgram(uint8_t* out) {
  WriteU16(out, DosSignature);
  WriteU16(out + DosLastPageBytes, static_cast<uint16_t>(DosImageEnd % DosPageSize));
  WriteU16(out + DosPageCount, static_cast<uint16_t>((DosImageEnd + DosPageSize - 1) / DosPageSize));
  WriteU16(out + DosHeaderParagraphs, static_cast<uint16_t>(DosProgramParagraph));
  WriteU16(out + DosMinAlloc, static_cast<uint16_t>(DosStackBytes / Paragraph));
  WriteU16(out + DosMaxAlloc, 0xFFFF);
  // SS:SP = load segment : top of the stack that DosMinAlloc reserves behind the loaded program; CS:IP, the
  // relocation count and the checksum stay 0.
  WriteU16(out + DosInitialSp, static_cast<uint16_t>(DosLoadSize + DosStackBytes));
  WriteU16(out + DosRelocationTable, DosHeaderSize);  // 0x40 or more marks a file with a new-style header
  WriteU32(out + DosNewHeader, NewPeOffset);
  std::memcpy(out + DosProgramOffset, DosCode, sizeof(DosCode));
  std::memcpy(out + DosProgramOffset + sizeof(DosCode), DosText, sizeof(DosText) - 1);
}

}  // namespace

StubLayoutResult LayOutStub(std::span<const uint8_t> file) {
  StubLayoutResult result;
  const uint64_t size = file.size();
  if (size > UINT32_MAX) return {{}, "file too large for a PE image"};
  PeImage image{};
  Layout layout{};
  result.error = ParseHeaders(file, image);
  if (result.error.empty()) result.error = ScanSections(file, image, layout);
  if (result.error.empty()) result.error = CheckDirectories(image, layout);
  uint32_t debugOffset = 0;
  uint32_t debugCount = 0;
  if (result.error.empty()) result.error = LocateDebugEntries(image, debugOffset, debugCount);
  if (!result.error.empty()) return result;

  const uint32_t headersSize = image.SectionTableEnd() - image.PeHeader;
  const uint64_t sizeOfHeaders = AlignUp(uint64_t{NewPeOffset} + headersSize, image.FileAlignment);
  if (sizeOfHeaders > layout.firstVirtualAddress)
    return {{}, "the moved headers would not fit below the first section"};
  // The data moves by whole file-alignment units so that every raw pointer keeps its alignment.
  const uint64_t delta =
      sizeOfHeaders > layout.dataStart ? AlignUp(sizeOfHeaders - layout.dataStart, image.FileAlignment) : 0;
  if (size + delta > UINT32_MAX) return {{}, "file too large to move its data"};
  const uint32_t shift = static_cast<uint32_t>(delta);

  std::vector<uint8_t>& out = result.image;
  out.assign(size + delta, 0);
  WriteDosProgram(out.data());
  std::memcpy(out.data() + NewPeOffset, file.data() + image.PeHeader, headersSize);
  std::memcpy(out.data() + layout.dataStart + delta, file.data() + layout.dataStart, size - layout.dataStart);

  // From here on every offset names a place in the output, whose headers moved by NewPeOffset - PeHeader.
  const auto moved = [&](uint32_t offset) { return out.data() + (offset - image.PeHeader + NewPeOffset); };
  uint8_t* coff = moved(image.CoffHeader());
  uint8_t* optional = moved(image.OptionalHeader);
  WriteU32(optional + OptSizeOfHeaders, static_cast<uint32_t>(sizeOfHeaders));
  WriteU32(optional + OptCheckSum, 0);  // no longer valid, and the builder changes the file anyway

  bool fixed = true;
  for (const PeSection& section : image.Sections) {
    uint8_t* s = moved(section.HeaderOffset);
    fixed = fixed && ShiftOffset(s + SecRawPointer, layout, size, shift) &&
            ShiftOffset(s + SecRelocationPointer, layout, size, shift) &&
            ShiftOffset(s + SecLineNumberPointer, layout, size, shift);
  }
  const uint32_t symbolTable = ReadU32(coff + CoffSymbolTable);
  if (symbolTable != 0 && uint64_t{symbolTable} + uint64_t{ReadU32(coff + CoffSymbolCount)} * SymbolRecordSize > size)
    fixed = false;
  fixed = fixed && ShiftOffset(coff + CoffSymbolTable, layout, size, shift);
  for (uint32_t i = 0; i < debugCount && fixed; ++i) {
    uint8_t* entry = out.data() + debugOffset + shift + i * DebugEntrySize;
    const uint32_t dataPointer = ReadU32(entry + DebugDataPointer);
    if (dataPointer != 0 && uint64_t{dataPointer} + ReadU32(entry + DebugDataSize) > size) fixed = false;
    fixed = fixed && ShiftOffset(entry + DebugDataPointer, layout, size, shift);
  }
  if (!fixed) return {{}, "a file offset in the headers points outside the image's data"};
  return result;
}
