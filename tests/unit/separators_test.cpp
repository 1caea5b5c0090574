// The DBCS-aware path scans: separator normalisation, the base name, the appended separator.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "paths/separators.h"
#include "test_support.h"

namespace {

// A text in a heap block of exactly its size plus spare bytes, so a scan past the terminator is seen.
std::unique_ptr<char[]> Exact(const std::string& text, size_t spare = 0) {
  auto block = std::make_unique<char[]>(text.size() + 1 + spare);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  return block;
}

class SeparatorsTest : public CoreTest {};

TEST_F(SeparatorsTest, ScansStepOverDbcsPairs) {
  struct Case {
    const char* path;
    bool shiftJis;
    const char* normalised;  // NormaliseSeparators with '/'
    const char* baseName;
    const char* appended;    // AppendSeparator
  };
  const Case cases[] = {
      {"C:\\dir\xFFsub/x.txt", false, "C:/dir/sub/x.txt", "x.txt", "C:\\dir\xFFsub/x.txt/"},
      {"dir/", false, "dir/", "", "dir/"},
      {"dir\\", false, "dir/", "", "dir\\"},
      {"C:x", false, "C:x", "x", "C:x/"},
      {"", false, "", "", "/"},
      // 0x95 0x5C is one Shift_JIS character; single-byte, its second byte is a '\'.
      {"d\\\x95\x5C", true, "d/\x95\x5C", "\x95\x5C", "d\\\x95\x5C/"},
      {"d\\\x95\x5C", false, "d/\x95/", "", "d\\\x95\x5C"},
      // A lead byte takes whatever follows as its trail byte, a '/' too.
      {"\x81/x", true, "\x81/x", "\x81/x", "\x81/x/"},
      // A lone lead byte before the end is a character of its own; no scan passes the terminator.
      {"a\\\x95", true, "a/\x95", "\x95", "a\\\x95/"},
      {"\x95", true, "\x95", "\x95", "\x95/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host::SetCodePage(c.shiftJis ? 932 : 0);
    auto normalised = Exact(c.path);
    NormaliseSeparators(normalised.get(), '/');
    EXPECT_STREQ(normalised.get(), c.normalised);
    auto base = Exact(c.path);
    EXPECT_STREQ(BaseName(base.get()), c.baseName);
    auto appended = Exact(c.path, 1);
    AppendSeparator(appended.get(), static_cast<uint32_t>(std::strlen(c.path) + 2));
    EXPECT_STREQ(appended.get(), c.appended);
  }
}

TEST_F(SeparatorsTest, AppendSeparatorKeepsToItsCapacity) {
  auto full = Exact("abc");
  AppendSeparator(full.get(), 4);
  EXPECT_STREQ(full.get(), "abc");
}

TEST_F(SeparatorsTest, TrimTrailingSeparatorRemovesOneAtTheEnd) {
  struct Case {
    const char* path;
    bool shiftJis;
    const char* trimmed;
  };
  const Case cases[] = {
      {"C:\\", false, "C:"},
      {"C:\\App\\", false, "C:\\App"},
      {"C:/App/", false, "C:/App"},
      {"C:\\App", false, "C:\\App"},
      {"C:\\App\\\\", false, "C:\\App\\"},  // at most one goes
      {"C:\\App/\\", false, "C:\\App/"},
      {"\\", false, ""},
      {"", false, ""},
      {"App\xFF", false, "App\xFF"},  // 0xFF separates archive names only
      // 0x95 0x5C is one Shift_JIS character: its trail byte is no backslash.
      {"C:\\\x95\x5C", true, "C:\\\x95\x5C"},
      {"C:\\\x95\x5C\\", true, "C:\\\x95\x5C"},
      {"C:\\\x95\x5C", false, "C:\\\x95"},
      // A lone lead byte at the end: the scan stops at the terminator.
      {"C:\\\x95", true, "C:\\\x95"},
      // A control byte after a separator counts as the end.
      {"C:\\App\\\x01x", false, "C:\\App"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host::SetCodePage(c.shiftJis ? 932 : 0);
    auto path = Exact(c.path);
    TrimTrailingSeparator(path.get());
    EXPECT_STREQ(path.get(), c.trimmed);
  }
}

}  // namespace
