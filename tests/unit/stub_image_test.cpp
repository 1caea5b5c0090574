// The built stub as Windows loads it: every DLL it imports is a KnownDLL, which no folder can supply in its place;
// it keeps its relocations and is marked for ASLR, NX and Terminal Server; it stays within 32 KB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "builder_fixtures.h"
#include "format/format.h"
#include "identity/pe_image.h"
#include "missing_prerequisite.h"

namespace {

using builder_test::ReadFile;
using Bytes = std::vector<uint8_t>;

// The KnownDLLs of Windows 7 and later (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs): Windows
// maps them from the system directory whatever folder a program starts from. Older systems list fewer, but map
// the DLLs those depend on as well (msvcrt, which comdlg32 and shell32 import, is among them on XP).
// comctl32 is left out on purpose: it is no KnownDLL, and imported by the program it would be looked for in the
// program's folder first wherever the manifest's Common Controls dependency does not redirect it (a manifest
// rewritten or left out, a system that reads none). The stub gets Common Controls 6 through its manifest alone,
// which the activation context resolves from WinSxS, never from the program's folder; and a program with a
// manifest ignores a ".local" redirection into its folder.
const std::set<std::string> KnownDlls = {
    "advapi32.dll", "clbcatq.dll",  "combase.dll", "comdlg32.dll", "coml2.dll",   "difxapi.dll", "gdi32.dll",
    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",   "kernel32.dll", "msctf.dll",   "msvcrt.dll",  "normaliz.dll",
    "nsi.dll",      "ole32.dll",    "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",  "sechost.dll", "setupapi.dll",
    "shcore.dll",   "shell32.dll",  "shlwapi.dll", "user32.dll",   "wldap32.dll", "ws2_32.dll"};

constexpr uint32_t ImportDescriptorSize = 20;
constexpr uint32_t ImportName = 12;
constexpr uint32_t ImportFirstThunk = 16;

constexpr uint32_t OptImageBase = 28;
constexpr uint32_t RelocationBlockHeader = 8;
constexpr uint16_t RelocationPadding = 0;   // IMAGE_REL_BASED_ABSOLUTE, which fills a block up to 32 bits
constexpr uint16_t RelocationHighLow = 3;  // IMAGE_REL_BASED_HIGHLOW: a 32-bit address

class BuiltStub : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(SFX_STUB_PATH))
      MISSING_PREREQUISITE("the stub " << SFX_STUB_PATH << " is not built (scripts/build.sh builds it)");
    Stub = ReadFile(SFX_STUB_PATH);
    Image = ParsePeImage(Stub);
  }

  // The file's bytes at address rva, size of them in one section; fails the test when no section holds them.
  const uint8_t* At(uint32_t rva, uint32_t size) const {
    const PeSection* section = Image.SectionHolding(rva, size);
    if (section == nullptr) {
      ADD_FAILURE() << "no section holds " << size << " bytes at " << std::hex << rva;
      return nullptr;
    }
    return Stub.data() + section->RawPointer + (rva - section->VirtualAddress);
  }

  // The names of the DLLs in the import directory, in lower case.
  std::vector<std::string> ImportedDlls() const {
    std::vector<std::string> names;
    const DataDirectory imports = Image.Directory(ImportDirectory);
    for (uint32_t at = imports.Address;; at += ImportDescriptorSize) {
      const uint8_t* descriptor = At(at, ImportDescriptorSize);
      if (descriptor == nullptr || ReadU32(descriptor + ImportFirstThunk) == 0) break;
      const uint32_t nameAddress = ReadU32(descriptor + ImportName);
      const PeSection* section = Image.SectionHolding(nameAddress, 1);
      if (section == nullptr) {
        ADD_FAILURE() << "an import's name lies in no section";
        break;
      }
      const char* data = reinterpret_cast<const char*>(Stub.data() + section->RawPointer);
      const char* first = data + (nameAddress - section->VirtualAddress);
      const char* end = data + section->RawSize;
      std::string name(first, std::find(first, end, '\0'));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      names.push_back(name);
    }
    return names;
  }

  Bytes Stub;
  PeImage Image{};
};

TEST_F(BuiltStub, ImportsOnlyKnownDlls) {
  const std::vector<std::string> imported = ImportedDlls();
  for (const std::string& name : imported) EXPECT_TRUE(KnownDlls.contains(name)) << name << " is no KnownDLL";
  // The reader found the table: a Win32 program cannot do without these two.
  EXPECT_NE(std::count(imported.begin(), imported.end(), "kernel32.dll"), 0);
  EXPECT_NE(std::count(imported.begin(), imported.end(), "user32.dll"), 0);
  // KnownDLLs themselves, but imported they would be loaded before the entry point restricts the DLL search,
  // together with the DLLs they load in turn (src/platform/win32/dll_search.h).
  for (const char* late : {"comdlg32.dll", "shell32.dll"})
    EXPECT_EQ(std::count(imported.begin(), imported.end(), late), 0) << late << " is imported";
  // A delay-loaded DLL is looked for by name when first called, as late as the folder's plants are.
  EXPECT_EQ(Image.Directory(DelayImportDirectory).Size, 0u) << "the stub delay-loads DLLs";
}

// Every relocation is read through the sections as the post-link layout left them, so a directory or raw pointer
// that the layout got wrong shows as a target outside the sections or a value that is no address in the image.
TEST_F(BuiltStub, KeepsItsRelocationsAndCarriesTheHardeningMarks) {
  EXPECT_EQ(Image.DllCharacteristics & DllDynamicBase, DllDynamicBase) << "no ASLR";
  EXPECT_EQ(Image.DllCharacteristics & DllNxCompatible, DllNxCompatible) << "no NX";
  EXPECT_EQ(Image.DllCharacteristics & DllTerminalServerAware, DllTerminalServerAware) << "not Terminal-Server aware";
  ASSERT_TRUE(Image.Relocatable) << "the relocations are stripped";

  const uint32_t imageBase = ReadU32(Stub.data() + Image.OptionalHeader + OptImageBase);
  const uint32_t imageSize = ReadU32(Stub.data() + Image.SizeOfImageOffset());
  const DataDirectory relocations = Image.Directory(BaseRelocationDirectory);
  uint32_t addresses = 0;
  for (uint32_t at = relocations.Address; at < relocations.Address + relocations.Size;) {
    const uint8_t* block = At(at, RelocationBlockHeader);
    ASSERT_NE(block, nullptr);
    const uint32_t page = ReadU32(block);
    const uint32_t blockSize = ReadU32(block + 4);
    ASSERT_TRUE(blockSize >= RelocationBlockHeader && blockSize % 2 == 0 &&
                at + uint64_t{blockSize} <= relocations.Address + relocations.Size)
        << "block at " << std::hex << at << " of " << blockSize << " bytes";
    const uint8_t* entries = At(at, blockSize);
    ASSERT_NE(entries, nullptr);
    for (uint32_t i = RelocationBlockHeader; i < blockSize; i += 2) {
      const uint16_t entry = ReadU16(entries + i);
      const uint16_t type = entry >> 12;
      if (type == RelocationPadding) continue;
      ASSERT_EQ(type, RelocationHighLow) << "at " << std::hex << page + (entry & 0xFFF);
      const uint8_t* target = At(page + (entry & 0xFFF), 4);
      ASSERT_NE(target, nullptr);
      EXPECT_LT(ReadU32(target) - imageBase, imageSize) << "no address in the image at " << std::hex << page + (entry & 0xFFF);
      ++addresses;
    }
    at += blockSize;
  }
  EXPECT_GT(addresses, 100u) << "a stub of this size holds far more addresses";
}

TEST_F(BuiltStub, StaysWithin32Kilobytes) { EXPECT_LE(Stub.size(), 32u * 1024) << "the stub has grown past 32 KB"; }

}  // namespace
