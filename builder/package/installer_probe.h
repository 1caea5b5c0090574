// Tells an installer from any other file: a Windows program whose settings block points at an archive behind it.
#pragma once
#include <optional>
#include <string>

// What makes the file at path no installer, or nothing when it is one as far as its first bytes tell: a Windows
// program ("MZ", with "PE\0\0" where its header says), long enough to hold the settings block, whose archive
// offset lies behind the block and inside the file. Any builder's installers of the stub pass; an empty file or
// one of zeros does not. What lies at the archive's place is for the installer's own checks.
std::optional<std::string> InstallerProblem(const std::string& path);
