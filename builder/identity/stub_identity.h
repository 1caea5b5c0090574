// The identity an installer shows Windows and its users, written into a copy of the stub's resources and read
// back: the manifest, the code page record, version information and the icon.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "identity/icon_file.h"
#include "identity/manifest.h"
#include "identity/version_info.h"
#include "platform/code_page.h"

struct IdentityRequest {
  uint32_t CodePage = DefaultCodePage;
  ExecutionLevel Level = ExecutionLevel::RequireAdministrator;
  std::optional<VersionInfo> Version;  // none: the stub's own stays
  std::vector<IconImage> Icon;         // empty: the stub's own stays
};

// The stub with its resource section written anew: the manifest and the code page record always, the version
// information and the program icon's group (with its images) when asked for, every other resource as it was. The
// section stays the image's last, so that it can grow; SizeOfImage, SizeOfInitializedData and the resource
// directory follow it. Throws std::runtime_error saying what in the stub prevents it.
std::vector<uint8_t> ApplyIdentity(std::span<const uint8_t> stub, const IdentityRequest& request);

struct InstallerIdentity {
  std::optional<uint32_t> RecordedCodePage;
  std::optional<ManifestSummary> Manifest;
  std::optional<VersionInfo> Version;
  std::vector<IconGroupEntry> Icon;  // the images of the program icon's group
  uint16_t DllCharacteristics = 0;   // the loader's marks: ASLR, NX, Terminal Server
  bool Relocatable = false;          // the base relocations are kept, which ASLR needs
};

// Reads what ApplyIdentity writes from an image (a stub, or an installer's first bytes up to the archive). Throws
// std::runtime_error when the image or its resources are damaged.
InstallerIdentity ReadIdentity(std::span<const uint8_t> image);

// The code page an installer's names and texts are in: the recorded one, else UTF-8 where the manifest makes it
// the process's code page, else 1252 (the installers of other builders).
uint32_t NamesCodePage(const InstallerIdentity& identity);
