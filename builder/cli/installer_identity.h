// An installer's identity as list, test and extract find it: read from the image in front of its archive, and
// the code page its names are taken in.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "identity/stub_identity.h"

struct InstallerIdentityReading {
  std::optional<InstallerIdentity> Identity;  // none when it could not be read
  std::string Problem;                        // why not
  uint32_t CodePage = DefaultCodePage;        // given, else as the identity says, else 1252
  bool CodePageGiven = false;
};

// Reads the installer's image (the bytes before its archive); givenCodePage (--codepage) overrides what it says.
InstallerIdentityReading ReadInstallerIdentity(const std::string& installerPath, std::optional<uint32_t> givenCodePage);
