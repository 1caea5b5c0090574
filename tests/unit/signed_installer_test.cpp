// Installers signed afterwards with osslsigncode: the signature verifies and covers the archive, signing touches
// neither the settings block nor the archive, and the stub's core still scans and decodes every entry.
#include <gtest/gtest.h>

#include <sstream>

#include "builder_fixtures.h"
#include "cli/cli.h"
#include "format/format.h"
#include "installer_walk.h"
#include "missing_prerequisite.h"
#include "stub_layout.h"
#include "test_support.h"

using builder_test::Quote;
using builder_test::RunShell;

namespace {

class SignedInstallerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    for (const char* tool : {"osslsigncode", "openssl"})
      if (!builder_test::ToolAvailable(tool))
        MISSING_PREREQUISITE(tool << " is not installed (scripts/setup.sh installs it)");
    // A throw-away self-signed code-signing certificate: its own CA for the verification.
    ASSERT_EQ(RunShell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Tarnwick Test Signer' "
                       "-addext extendedKeyUsage=codeSigning -keyout " + Quote(Path("key.pem")) + " -out " +
                       Quote(Path("cert.pem")) + " >/dev/null 2>&1"),
              0);
    builder_test::WriteFile(Path("payload/readme.txt"), "read me\r\n");
    builder_test::WriteFile(Path("payload/docs/guide.txt"), std::string(5000, 'g') + "end of the guide\n");
    Bytes binary(3000);
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 37 + i / 11);
    builder_test::WriteFile(Path("payload/bin/tool.bin"), binary);
  }

  std::string Path(const std::string& relative) const { return (Folder / relative).string(); }

  // Builds an installer whose length is a multiple of 8 or not: osslsigncode pads to 8 bytes before the
  // signature only when the length is not, so the aligned one has the signature right behind the archive.
  std::string BuildInstaller(const std::string& stub, bool aligned) {
    const std::string installer = Path(aligned ? "aligned.exe" : "unaligned.exe");
    for (size_t pad = 0; pad < 8; ++pad) {
      builder_test::WriteFile(Path("payload/pad.txt"), std::string(pad, 'p'));
      std::ostringstream out, err;
      const int status = RunMksfx({"build", "-o", installer, "--stub", stub, "--check-word", "--title", "Signed",
                                   "-C", Path("payload"), "."},
                                  Path("no-such-folder"), out, err);
      EXPECT_EQ(status, 0) << err.str();
      if ((std::filesystem::file_size(installer) % 8 == 0) == aligned) return installer;
    }
    ADD_FAILURE() << "no pad length gave the wanted alignment";
    return installer;
  }

  std::string Sign(const std::string& installer) {
    const std::string signedPath = installer + ".signed";
    std::filesystem::remove(signedPath);  // osslsigncode writes no file over an existing one
    EXPECT_EQ(RunShell("osslsigncode sign -certs " + Quote(Path("cert.pem")) + " -key " + Quote(Path("key.pem")) +
                       " -in " + Quote(installer) + " -out " + Quote(signedPath) + " >/dev/null"),
              0);
    return signedPath;
  }

  int Verify(const std::string& installer) {
    return RunShell("osslsigncode verify -CAfile " + Quote(Path("cert.pem")) + " -in " + Quote(installer) +
                    " >/dev/null 2>&1");
  }

  void ExpectSignedInstallerWorks(const std::string& stub) {
    const uint64_t stubLength = std::filesystem::file_size(stub);
    for (const bool aligned : {true, false}) {
      SCOPED_TRACE(std::string(aligned ? "length a multiple of 8" : "length not a multiple of 8") + ", stub " + stub);
      const std::string installer = BuildInstaller(stub, aligned);
      const std::string signedPath = Sign(installer);
      ASSERT_EQ(Verify(signedPath), 0);

      // Signing appends the certificate table and patches only the PE checksum and the security directory,
      // which the re-laid-out stub keeps behind the settings block.
      const Bytes before = builder_test::ReadFile(installer);
      const Bytes after = builder_test::ReadFile(signedPath);
      ASSERT_GT(after.size(), before.size());
      for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        EXPECT_GE(i, SettingsBlockEnd) << "byte " << i << " changed";
        EXPECT_LT(i, stubLength) << "byte " << i << " changed";
      }

      const std::vector<WalkedEntry> entries = WalkInstaller(signedPath, Folder.string());
      const int32_t archiveOffset = Work->Settings.ArchiveOffset;  // a copy: the packed field is not aligned
      EXPECT_EQ(archiveOffset, static_cast<int32_t>(stubLength));
      std::string names;
      for (const WalkedEntry& entry : entries) {
        names += entry.Name + " ";
        EXPECT_TRUE(entry.CrcMatches) << entry.Name;
        if (entry.Method != "-lhd-") {
          EXPECT_EQ(entry.Data, builder_test::ReadFile(Path("payload/" + entry.Name))) << entry.Name;
        }
      }
      EXPECT_EQ(names, "bin/ bin/tool.bin docs/ docs/guide.txt pad.txt readme.txt ");
      std::ostringstream out;
      std::ostringstream err;
      EXPECT_EQ(RunMksfx({"test", signedPath}, Folder.string(), out, err), 0) << err.str();

      // The signature covers the archive behind the image: a changed entry byte no longer verifies.
      Bytes tampered = after;
      tampered[before.size() - 10] ^= 0x01;
      builder_test::WriteFile(Path("tampered.exe"), tampered);
      EXPECT_NE(Verify(Path("tampered.exe")), 0);
    }
  }
};

TEST_F(SignedInstallerTest, SignatureVerifiesAndTheCoreStillReadsEveryEntry) {
  const StubLayoutResult laidOut =
      LayOutStub(builder_test::ReadFile(std::string(SFX_SOURCE_DIR) + "/tests/unit/fixtures/stub_layout_tiny.exe"));
  ASSERT_TRUE(laidOut.error.empty()) << laidOut.error;
  builder_test::WriteFile(Path("stub.exe"), laidOut.image);
  ExpectSignedInstallerWorks(Path("stub.exe"));
  // The real stub as the Win32 build left it, when it has been built.
  if (std::filesystem::exists(SFX_STUB_PATH)) ExpectSignedInstallerWorks(SFX_STUB_PATH);
}

}  // namespace
