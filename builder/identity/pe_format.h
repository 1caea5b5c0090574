// The PE/COFF layout that the builder and the stub's post-link step read and change: signatures, header fields
// as offsets from the start of their header, and the limits the Windows loader keeps.
#pragma once
#include <cstdint>

// Rounds value up to the next multiple of alignment.
inline constexpr uint64_t AlignUp(uint64_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}
inline constexpr bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

inline constexpr uint32_t DosHeaderSize = 64;
inline constexpr uint32_t DosSignature = 0x5A4D;      // "MZ"
inline constexpr uint32_t DosNewHeader = 0x3C;        // e_lfanew: the PE signature's offset
inline constexpr uint32_t PeSignature = 0x00004550;   // "PE\0\0"
inline constexpr uint16_t MachineI386 = 0x014C;
inline constexpr uint16_t MagicPe32 = 0x010B;

// COFF file header fields, from its first byte (behind the PE signature).
inline constexpr uint32_t CoffHeaderSize = 20;
inline constexpr uint32_t CoffMachine = 0;
inline constexpr uint32_t CoffSectionCount = 2;
inline constexpr uint32_t CoffOptionalSize = 16;
inline constexpr uint32_t CoffCharacteristics = 18;
inline constexpr uint16_t CoffRelocationsStripped = 0x0001;

// PE32 optional header fields.
inline constexpr uint32_t OptMagic = 0;
inline constexpr uint32_t OptSizeOfInitializedData = 8;
inline constexpr uint32_t OptSectionAlignment = 32;
inline constexpr uint32_t OptFileAlignment = 36;
inline constexpr uint32_t OptSizeOfImage = 56;
inline constexpr uint32_t OptSizeOfHeaders = 60;
inline constexpr uint32_t OptCheckSum = 64;
inline constexpr uint32_t OptDllCharacteristics = 70;
inline constexpr uint32_t OptDirectoryCount = 92;
inline constexpr uint32_t OptDirectories = 96;
inline constexpr uint32_t DirectoryEntrySize = 8;
inline constexpr uint32_t MaxDirectories = 16;
// DllCharacteristics bits: the loader may place the image at a random address (ASLR), its data never runs (NX),
// and it needs none of Windows' Terminal Server compatibility shims.
inline constexpr uint16_t DllDynamicBase = 0x0040;
inline constexpr uint16_t DllNxCompatible = 0x0100;
inline constexpr uint16_t DllTerminalServerAware = 0x8000;
inline constexpr uint32_t ImportDirectory = 1;
inline constexpr uint32_t ResourceDirectory = 2;
inline constexpr uint32_t CertificateDirectory = 4;  // its address is a file offset, and a signature covers the headers
inline constexpr uint32_t BaseRelocationDirectory = 5;
inline constexpr uint32_t DebugDirectory = 6;
inline constexpr uint32_t DelayImportDirectory = 13;

// Section header fields.
inline constexpr uint32_t SectionHeaderSize = 40;
inline constexpr uint32_t SecVirtualSize = 8;
inline constexpr uint32_t SecVirtualAddress = 12;
inline constexpr uint32_t SecRawSize = 16;
inline constexpr uint32_t SecRawPointer = 20;
inline constexpr uint32_t SecCharacteristics = 36;
inline constexpr uint32_t MaxSections = 96;
