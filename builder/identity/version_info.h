// Version information (VS_VERSIONINFO): the strings Explorer and scanners show, and the fixed version numbers.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The keys --version-info takes, spelt as Windows reads them.
inline constexpr const char* VersionKeys[] = {"ProductName",    "ProductVersion",   "FileVersion",
                                              "CompanyName",    "FileDescription",  "LegalCopyright",
                                              "OriginalFilename", "InternalName",   "Comments"};

struct VersionString {
  std::string Key;
  std::u16string Value;
};

struct VersionInfo {
  std::vector<VersionString> Strings;
  uint64_t FileVersion = 0;     // a.b.c.d as four 16-bit parts, a highest
  uint64_t ProductVersion = 0;
};

// "KEY=VALUE" with one of VersionKeys (in any case) and the value in host text. FileVersion and ProductVersion take
// one to four numbers from 0 to 65535 joined by dots. Throws std::invalid_argument naming the problem.
VersionString ParseVersionArgument(const std::string& argument);

// The strings in the order given, each key at most once (else std::invalid_argument); the fixed numbers from
// FileVersion and ProductVersion, each standing in for the other when only one is given.
VersionInfo MakeVersionInfo(const std::vector<VersionString>& strings);

// The resource's bytes: one string table for US English in UTF-16 (040904B0) and its translation entry.
std::vector<uint8_t> EncodeVersionInfo(const VersionInfo& info);
// Reads the fixed numbers and the first string table; throws std::runtime_error when the block is damaged.
VersionInfo DecodeVersionInfo(std::span<const uint8_t> data);

// "1.2.3.4"
std::string DottedVersion(uint64_t version);
