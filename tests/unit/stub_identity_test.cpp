// The stub's identity: the manifest filled in from the stub's own, the resource section written anew with the
// manifest, the code page record, version information and icon while every other resource stays, the headers
// that follow the section, and stubs whose resources cannot be rewritten refused.
#include "identity/stub_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "builder_fixtures.h"
#include "format/format.h"
#include "identity/resources.h"
#include "missing_prerequisite.h"
#include "pe_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

using builder_test::ReadFile;

// Resources as the stub has them: its icon group 1 with two images, a dialog, its manifest.
std::vector<Resource> StubLikeResources() {
  const std::vector<IconImage> icon = {{32, 32, 16, 1, 4, false, Bytes(744, 0x32)}, {16, 16, 16, 1, 4, false, pe_fixture::IconBitmap(16, 4)}};
  return {{{3, {}}, {1, {}}, 0x409, 0, icon[0].Data},
          {{3, {}}, {2, {}}, 0x409, 0, icon[1].Data},
          {{5, {}}, {0, u"SFXDIALOG"}, 0x409, 0, Bytes(362, 0xD1)},
          {{14, {}}, {1, {}}, 0x409, 0, EncodeIconGroup(icon, 1)},
          {{24, {}}, {1, {}}, 0x409, 0, Bytes(StubManifest.begin(), StubManifest.end())}};
}

TEST(StubIdentity, ManifestIsTheStubsOwnWithTheLevelAndCodePageChosen) {
  EXPECT_EQ(MakeManifest(ExecutionLevel::RequireAdministrator, 1252), StubManifest);
  const std::string source = SFX_SOURCE_DIR "/src/ui/sfx.manifest";
  const Bytes file = ReadFile(source);
  EXPECT_EQ(std::string(file.begin(), file.end()), StubManifest) << "mksfx was built with another " << source;
  const struct {
    ExecutionLevel Level;
    uint32_t CodePage;
    const char* Shown;
    const char* ActiveCodePage;
  } cases[] = {
      {ParseExecutionLevel("admin"), 932, "requireAdministrator", "Legacy"},
      {ParseExecutionLevel("user"), CodePageUtf8, "asInvoker", "UTF-8"},
      {ParseExecutionLevel("highest"), 1252, "highestAvailable", "Legacy"},
  };
  for (const auto& c : cases) {
    const ManifestSummary summary = SummariseManifest(MakeManifest(c.Level, c.CodePage));
    EXPECT_EQ(summary.ExecutionLevel, c.Shown);
    EXPECT_EQ(summary.ActiveCodePage, c.ActiveCodePage);
  }
  EXPECT_THROW(ParseExecutionLevel("root"), std::invalid_argument);
  EXPECT_EQ(SummariseManifest("<requestedExecutionLevel level='asInvoker'/>").ExecutionLevel, "asInvoker");
  EXPECT_EQ(SummariseManifest("<requestedExecutionLevel level=\"x").ExecutionLevel, "");
}

TEST(StubIdentity, TheBuiltStubCarriesTheDefaultManifest) {
  if (!std::filesystem::exists(SFX_STUB_PATH)) MISSING_PREREQUISITE("the stub " << SFX_STUB_PATH << " is not built");
  const Bytes stub = ReadFile(SFX_STUB_PATH);
  EXPECT_LE(stub.size(), 32u * 1024) << "the stub's budget";
  const InstallerIdentity identity = ReadIdentity(stub);
  ASSERT_TRUE(identity.Manifest.has_value());
  EXPECT_EQ(identity.Manifest->ExecutionLevel, "requireAdministrator");
  EXPECT_EQ(identity.Manifest->ActiveCodePage, "Legacy");
  EXPECT_EQ(NamesCodePage(identity), 1252u);
  EXPECT_EQ(identity.Icon.size(), 2u);
}

TEST(StubIdentity, ResourcesAreWrittenAnewAndTheHeadersFollow) {
  const Bytes stub = pe_fixture::ImageWith(StubLikeResources());
  IdentityRequest request;
  request.CodePage = 932;
  request.Level = ExecutionLevel::AsInvoker;
  request.Version = MakeVersionInfo({ParseVersionArgument("ProductName=Tëst"), ParseVersionArgument("FileVersion=1.2.3.4")});
  request.Icon = {{256, 256, 0, 1, 32, true, Bytes(5000, 0x89)}, {48, 48, 0, 1, 32, false, Bytes(9640, 0x48)}};
  const Bytes out = ApplyIdentity(stub, request);

  const InstallerIdentity identity = ReadIdentity(out);
  EXPECT_EQ(identity.RecordedCodePage, 932u);
  EXPECT_EQ(NamesCodePage(identity), 932u);
  ASSERT_TRUE(identity.Manifest && identity.Version);
  EXPECT_EQ(identity.Manifest->ExecutionLevel, "asInvoker");
  EXPECT_EQ(DottedVersion(identity.Version->FileVersion), "1.2.3.4");
  ASSERT_EQ(identity.Icon.size(), 2u);
  EXPECT_EQ(identity.Icon[0].Width, 256u);

  // The dialog stays byte for byte, the old icons give way to the new ones, numbered after the others.
  const PeImage image = ParsePeImage(out);
  std::string layout;
  for (const Resource& r : ReadResources(out, image)) {
    layout += std::to_string(r.Type.Id) + "/" + (r.Name.Name.empty() ? std::to_string(r.Name.Id) : "name") + ":" +
              std::to_string(r.Data.size()) + " ";
    if (r.Type.Id == 5) {
      EXPECT_EQ(r.Data, Bytes(362, 0xD1));
    }
  }
  EXPECT_EQ(layout, "3/1:5000 3/2:9640 5/name:362 10/name:4 14/1:34 16/1:" +
                        std::to_string(EncodeVersionInfo(*request.Version).size()) + " 24/1:" +
                        std::to_string(MakeManifest(ExecutionLevel::AsInvoker, 932).size()) + " ");

  // The section is still the last, grown in place; the headers describe it.
  const PeSection& section = image.Sections.back();
  EXPECT_EQ(section.RawPointer, pe_fixture::ResourceRawPointer);
  EXPECT_EQ(section.RawPointer + section.RawSize, out.size());
  EXPECT_EQ(section.RawSize % 0x200, 0u);
  EXPECT_EQ(image.Directory(ResourceDirectory).Address, pe_fixture::ResourceAddress);
  EXPECT_EQ(image.Directory(ResourceDirectory).Size, section.VirtualSize);
  EXPECT_EQ(ReadU32(out.data() + image.SizeOfImageOffset()),
            (pe_fixture::ResourceAddress + section.VirtualSize + 0xFFF) / 0x1000 * 0x1000);
  EXPECT_EQ(ReadU32(out.data() + image.SizeOfInitializedDataOffset()), section.RawSize);
  EXPECT_TRUE(std::equal(out.begin() + 0x600, out.begin() + 0x800, stub.begin() + 0x600)) << "code kept";

  // Again over its own output: the same bytes, no image left behind.
  EXPECT_EQ(ApplyIdentity(out, request), out);
}

TEST(StubIdentity, ANewIconKeepsTheImagesAnotherGroupShares) {
  // A second group shares the program icon's small image: that image stays for it, the big one goes, and the
  // new image takes the next free number.
  std::vector<Resource> resources = StubLikeResources();
  const IconImage small = {16, 16, 16, 1, 4, false, pe_fixture::IconBitmap(16, 4)};
  resources.push_back({{14, {}}, {2, {}}, 0x409, 0, EncodeIconGroup({small}, 2)});
  IdentityRequest request;
  request.Icon = {{48, 48, 0, 1, 32, false, Bytes(9640, 0x48)}};
  const Bytes out = ApplyIdentity(pe_fixture::ImageWith(resources), request);

  std::string images;
  std::vector<IconGroupEntry> programIcon;
  for (const Resource& r : ReadResources(out, ParsePeImage(out))) {
    if (r.Type.Id == 3) images += std::to_string(r.Name.Id) + ":" + std::to_string(r.Data.size()) + " ";
    if (r.Type.Id == 14 && r.Name.Id == 1) programIcon = DecodeIconGroup(r.Data);
    if (r.Type.Id == 14 && r.Name.Id == 2) {
      EXPECT_EQ(r.Data, EncodeIconGroup({small}, 2));
    }
  }
  EXPECT_EQ(images, "2:" + std::to_string(small.Data.size()) + " 3:9640 ");
  ASSERT_EQ(programIcon.size(), 1u);
  EXPECT_EQ(programIcon[0].Id, 3u);
}

TEST(StubIdentity, StubsWhoseResourcesCannotGrowAreRefused) {
  const Bytes good = pe_fixture::ImageWith(StubLikeResources());
  const uint32_t directories = pe_fixture::OptionalHeader + 96;
  const struct {
    const char* Why;
    std::function<void(Bytes&)> Break;
  } cases[] = {
      {"damaged PE image: no MZ header", [](Bytes& f) { f.assign(2048, 0x90); }},
      {"the stub is signed: sign the installer mksfx makes instead",
       [&](Bytes& f) { WriteU32(f.data() + directories + 4 * 8, 0x1000); WriteU32(f.data() + directories + 4 * 8 + 4, 8); }},
      {"the stub has no resource section", [&](Bytes& f) { WriteU32(f.data() + directories + 2 * 8 + 4, 0); }},
      {"the stub's resources do not begin their section",
       [&](Bytes& f) { WriteU32(f.data() + directories + 2 * 8, pe_fixture::ResourceAddress + 16); }},
      {"the stub's resource section is not its last, so it cannot grow",
       [](Bytes& f) { WriteU32(f.data() + pe_fixture::SectionTable + 12, 0x5000); }},
      {"the stub holds data behind its resource section", [](Bytes& f) { f.push_back(0); }},
      {"data directory 1 of the stub lies in its resource section",
       [&](Bytes& f) { WriteU32(f.data() + directories + 8, pe_fixture::ResourceAddress); WriteU32(f.data() + directories + 12, 20); }},
  };
  for (const auto& c : cases) {
    Bytes stub = good;
    c.Break(stub);
    try {
      ApplyIdentity(stub, IdentityRequest{});
      ADD_FAILURE() << c.Why << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), std::string(c.Why));
    }
  }
}

}  // namespace
