// Code pages: host text into each kind of installer code page and back, the refusals and their advice, the lead
// bytes the stub's path code steps over, and host names made from an installer's paths.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "identity/code_page_names.h"
#include "platform/host/host_control.h"
#include "platform/host/host_state.h"

namespace {

TEST(CodePages, HostTextGoesIntoEachKindOfCodePageAndComesBack) {
  const struct {
    const char* Host;
    uint32_t CodePage;
    const char* Bytes;
  } cases[] = {
      {"Café Ünïcødé.txt", 1252, "Caf\xE9 \xDCn\xEF" "c\xF8" "d\xE9.txt"},
      {"Ωmega", 1253, "\xD9mega"},
      {"Привет", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"機能\\表.txt", 932, "\x8B\x40\x94\x5C\\\x95\x5C.txt"},  // both trail bytes are 0x5C
      {"中文", 936, "\xD6\xD0\xCE\xC4"},
      {"한글", 949, "\xC7\xD1\xB1\xDB"},
      {"中文", 950, "\xA4\xA4\xA4\xE5"},
      {"Ωmega 日本", CodePageUtf8, "Ωmega 日本"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Host) + " in " + std::to_string(c.CodePage));
    EXPECT_EQ(HostToCodePage(c.Host, c.CodePage), std::string(c.Bytes));
    EXPECT_EQ(CodePageToHost(c.Bytes, c.CodePage), c.Host);
  }
}

TEST(CodePages, TextTheCodePageLacksIsRefusedWithACodePageThatHoldsIt) {
  EXPECT_EQ(HostToCodePage("Ωmega", 1252), std::nullopt);
  EXPECT_EQ(HostToCodePage("表.txt", 1251), std::nullopt);
  EXPECT_EQ(HostToCodePage("caf\xC3", 1252), std::nullopt) << "no valid UTF-8";
  EXPECT_EQ(CannotHoldText("表.txt", 1252), "cannot be written in code page 1252; code page 932 or utf-8 can hold it");
  EXPECT_EQ(CannotHoldText("Привет", 1252), "cannot be written in code page 1252; code page 1251 or utf-8 can hold it");
  EXPECT_EQ(CannotHoldText("ünd 🙂", 1252), "cannot be written in code page 1252; utf-8 can hold it");
  EXPECT_EQ(CannotHoldText("caf\xC3", 1252), "is no valid text in this system's character set");
}

// Bytes no character of the code page begins are shown as '?', one for a double-byte pair, so that a trail byte
// 0x5C never turns into a separator on the host.
TEST(CodePages, BytesOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(CodePageToHost("a\x81z", 1252), "a?z");
  EXPECT_EQ(CodePageToHost("a\x85\x5Cz", 932), "a?z");
  EXPECT_EQ(CodePageToHost("a\x95", 932), "a?");
  EXPECT_EQ(CodePageToHost("\xC3(", CodePageUtf8), "?(");
  EXPECT_EQ(Utf16ToHost(u"ok\xD800!"), "ok?!");
  EXPECT_EQ(HostToUtf16("Ωk"), u"Ωk");
}

TEST(CodePages, LeadBytesAreThoseWindowsReports) {
  const auto ranges = [](uint32_t codePage) {
    std::string text;
    const LeadByteSet lead = LeadBytesOf(codePage);
    for (unsigned byte = 0; byte < 256; ++byte)
      if (lead[byte] && (byte == 0 || !lead[byte - 1])) {
        unsigned last = byte;
        while (last < 255 && lead[last + 1]) ++last;
        text += std::to_string(byte) + "-" + std::to_string(last) + " ";
      }
    return text;
  };
  EXPECT_EQ(ranges(932), "129-159 224-252 ");
  for (uint32_t codePage : {936u, 949u, 950u}) EXPECT_EQ(ranges(codePage), "129-254 ") << codePage;
  for (uint32_t codePage : {1252u, 874u, CodePageUtf8}) EXPECT_EQ(ranges(codePage), "") << codePage;
}

TEST(CodePages, OptionNamesEveryInstallerCodePage) {
  EXPECT_EQ(ParseCodePage("1252"), 1252u);
  EXPECT_EQ(ParseCodePage("932"), 932u);
  for (const char* utf8 : {"utf-8", "UTF-8", "utf8", "65001"}) EXPECT_EQ(ParseCodePage(utf8), CodePageUtf8) << utf8;
  for (const char* bad : {"", "1200", "cp1252", "437", "99999999999", "-1"})
    EXPECT_THROW(ParseCodePage(bad), std::invalid_argument) << bad;
  EXPECT_EQ(CodePageName(CodePageUtf8), "utf-8");
  EXPECT_EQ(CodePageName(950), "950");
}

// The host platform makes host names of the installer's paths before it looks for separators.
TEST(CodePages, OutputPathsBecomeHostNames) {
  host::Reset();
  host::SetOutputRoot("/out");
  host::SetCodePage(932);
  EXPECT_EQ(host::HostPath("C:\\\x8B\x40\x94\x5C\\\x95\x5C.txt"), "/out/C/機能/表.txt");
  EXPECT_TRUE(IsLeadByte(0x94));
  host::SetCodePage(1252);
  EXPECT_EQ(host::HostPath("C:\\Caf\xE9\\x"), "/out/C/Café/x");
  EXPECT_FALSE(IsLeadByte(0x94));
  host::Reset();
}

}  // namespace
