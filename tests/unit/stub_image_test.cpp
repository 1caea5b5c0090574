// The built stub as Windows loads it: every DLL it imports is a KnownDLL, which no folder can supply in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "builder_fixtures.h"
#include "format/format.h"
#include "identity/pe_image.h"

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

class BuiltStub : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(SFX_STUB_PATH))
      GTEST_SKIP() << "the stub " << SFX_STUB_PATH << " is not built (scripts/build.sh builds it)";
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

}  // namespace
