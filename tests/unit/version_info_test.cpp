// Version information: the --version-info arguments and their usage errors, the fixed numbers, the block written
// and read back, and damaged blocks refused.
#include "identity/version_info.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "format/format.h"

namespace {

TEST(VersionInfo, ArgumentsNameAKnownKeyAndVersionsAreNumbers) {
  const VersionString name = ParseVersionArgument("productname=Tëst App");
  EXPECT_EQ(name.Key, "ProductName");
  EXPECT_EQ(name.Value, u"Tëst App");
  EXPECT_EQ(ParseVersionArgument("FileVersion=1.2.3.4").Value, u"1.2.3.4");
  EXPECT_EQ(ParseVersionArgument("Comments=").Value, u"");
  for (const char* bad : {"Product=1", "ProductName", "=x", "FileVersion=1.2.x.4", "FileVersion=1.2.3.4.5",
                          "ProductVersion=65536", "FileVersion=", "FileVersion=1..2", "ProductVersion=1.0 beta"})
    EXPECT_THROW(ParseVersionArgument(bad), std::invalid_argument) << bad;
}

TEST(VersionInfo, FixedNumbersComeFromEitherVersion) {
  const auto fixed = [](std::vector<const char*> arguments) {
    std::vector<VersionString> strings;
    for (const char* argument : arguments) strings.push_back(ParseVersionArgument(argument));
    const VersionInfo info = MakeVersionInfo(strings);
    return DottedVersion(info.FileVersion) + " " + DottedVersion(info.ProductVersion);
  };
  EXPECT_EQ(fixed({"FileVersion=1.2.3.4", "ProductVersion=5.6"}), "1.2.3.4 5.6.0.0");
  EXPECT_EQ(fixed({"FileVersion=65535.0.0.1"}), "65535.0.0.1 65535.0.0.1");
  EXPECT_EQ(fixed({"ProductVersion=2"}), "2.0.0.0 2.0.0.0");
  EXPECT_EQ(fixed({"ProductName=x"}), "0.0.0.0 0.0.0.0");
  EXPECT_THROW(fixed({"Comments=a", "comments=b"}), std::invalid_argument);
}

TEST(VersionInfo, WhatIsWrittenIsReadBack) {
  const VersionInfo info = MakeVersionInfo({ParseVersionArgument("ProductName=Tëst"),
                                            ParseVersionArgument("FileVersion=1.2.3.4"),
                                            ParseVersionArgument("Comments="),
                                            ParseVersionArgument("LegalCopyright=© 2024 日本")});
  const std::vector<uint8_t> block = EncodeVersionInfo(info);
  EXPECT_EQ(ReadU16(block.data()), block.size());
  EXPECT_EQ(ReadU16(block.data() + 2), 52) << "VS_FIXEDFILEINFO";
  EXPECT_EQ(ReadU32(block.data() + 40), 0xFEEF04BDu) << "the fixed part behind the key and its padding";
  const VersionInfo read = DecodeVersionInfo(block);
  EXPECT_EQ(read.FileVersion, info.FileVersion);
  EXPECT_EQ(read.ProductVersion, info.ProductVersion);
  ASSERT_EQ(read.Strings.size(), info.Strings.size());
  for (size_t i = 0; i < info.Strings.size(); ++i) {
    EXPECT_EQ(read.Strings[i].Key, info.Strings[i].Key);
    EXPECT_EQ(read.Strings[i].Value, info.Strings[i].Value);
  }
}

TEST(VersionInfo, DamagedBlocksAreRefused) {
  const std::vector<uint8_t> good = EncodeVersionInfo(MakeVersionInfo({ParseVersionArgument("ProductName=x")}));
  const struct {
    const char* Why;
    size_t Offset;
    uint16_t Value;
  } cases[] = {
      {"a node's length reaches beyond its parent", 0, 0xFFFF},
      {"a node's length reaches beyond its parent", 0, 3},
      {"no VS_VERSION_INFO at its start", 6, 'X'},
      {"a node's length reaches beyond its parent", 92, 0x4000},  // StringFileInfo
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block = good;
    WriteU16(block.data() + c.Offset, c.Value);
    try {
      DecodeVersionInfo(block);
      ADD_FAILURE() << c.Why << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), std::string("damaged version information: ") + c.Why);
    }
  }
  EXPECT_THROW(DecodeVersionInfo(std::vector<uint8_t>(good.begin(), good.begin() + 5)), std::runtime_error);
}

}  // namespace
