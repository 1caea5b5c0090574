// PE32 images as mksfx and the stub's post-link step read them: the headers, the section table, where an address
// lies in the file, and the checksum.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "identity/pe_format.h"

struct PeSection {
  uint32_t HeaderOffset;  // file offset of its entry in the section table
  uint32_t VirtualAddress;
  uint32_t VirtualSize;
  uint32_t RawPointer;
  uint32_t RawSize;
};

struct DataDirectory {
  uint32_t Address = 0;
  uint32_t Size = 0;
};

struct PeImage {
  uint32_t PeHeader;        // file offset of the "PE\0\0" signature, as the DOS header's e_lfanew gives it
  uint32_t OptionalHeader;  // file offset
  uint32_t SectionTable;    // file offset
  uint16_t Machine;
  uint16_t DllCharacteristics;
  bool Relocatable;  // the base relocations are kept: a directory of them, and the file header does not say stripped
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  std::vector<DataDirectory> Directories;
  std::vector<PeSection> Sections;

  // Data directory `index`, empty when the image has fewer.
  DataDirectory Directory(uint32_t index) const { return index < Directories.size() ? Directories[index] : DataDirectory{}; }
  uint32_t CoffHeader() const { return PeHeader + 4; }
  uint32_t SectionTableEnd() const;  // where the headers end
  uint32_t DirectoryOffset(uint32_t index) const;  // file offset of the directory's entry
  uint32_t CheckSumOffset() const;
  uint32_t SizeOfImageOffset() const;
  uint32_t SizeOfInitializedDataOffset() const;
  // The section whose raw data holds `size` bytes at address rva, or none.
  const PeSection* SectionHolding(uint32_t rva, uint32_t size) const;
};

// The first look at a file, for readers that do not hold all of it: the offset of the PE signature that the DOS
// header at fileStart names (e_lfanew), or nothing when fileStart is shorter than a DOS header or does not begin
// with "MZ"; and whether the 4 bytes at that offset are the signature.
std::optional<uint32_t> PeSignatureOffset(std::span<const uint8_t> fileStart);
bool IsPeSignature(std::span<const uint8_t> bytes);

// Reads the headers of a 32-bit PE image; throws std::runtime_error saying what is damaged or missing. Every
// offset it keeps lies inside file, every section's raw data included.
PeImage ParsePeImage(std::span<const uint8_t> file);

// The checksum of the optional header as Windows' CheckSumMappedFile computes it over a whole file: 16-bit words
// added with end-around carry, the checksum field itself counted as zero, and the file's length added last.
class PeChecksum {
 public:
  explicit PeChecksum(uint64_t checkSumOffset) : FieldOffset(checkSumOffset) {}
  // Counts data that follows what was counted so far.
  void Add(std::span<const uint8_t> data);
  // Counts data that stands at offset in place of bytes counted as zeros, such as a field written once its value
  // is known.
  void Fill(uint64_t offset, std::span<const uint8_t> data);
  uint32_t Value() const;
  // Where the checksum field, which the sum passes over, stands.
  uint64_t Field() const { return FieldOffset; }

 private:
  void Count(uint64_t at, uint8_t byte);

  uint64_t FieldOffset;
  uint64_t Length = 0;
  uint64_t Sum = 0;
};
