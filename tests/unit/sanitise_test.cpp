// Name sanitising: long names, 8.3 short names, DBCS pairs, whole paths behind a drive prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "paths/join.h"
#include "paths/sanitise.h"
#include "test_support.h"

namespace {

constexpr NameMode Long = NameMode::LongNames;
constexpr NameMode Short = NameMode::ShortNames;

// A copy in a heap block of exactly its size, so a sanitizer sees any write past the terminator.
std::unique_ptr<char[]> Exact(const std::string& text) {
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  return block;
}

struct Case {
  NameMode mode;
  std::string input;
  std::string expected;
  bool shiftJis = false;
};

class SanitiseTest : public CoreTest {};

TEST_F(SanitiseTest, Components) {
  const std::string pair = "\x95\x5C";  // one Shift_JIS character; its trail byte is a '\'
  const Case cases[] = {
      {Long, "long file name.text", "long file name.text"},
      {Long, "a?b*c", "a_b_c"},
      {Long, "a<b>c:d|e\"f\\g", "a_b_c_d_e_f_g"},
      {Long, "tab\t ctl\x01 +[;]=,", "tab\t ctl\x01 +[;]=,"},
      {Long, std::string(300, 'a'), std::string(255, 'a')},
      {Long, std::string(254, 'a') + pair, std::string(254, 'a'), true},
      {Long, std::string(253, 'a') + pair + "b", std::string(253, 'a') + pair, true},
      {Long, "x" + pair, "x" + pair, true},
      {Long, "x" + pair, "x\x95_"},
      {Long, "ab\x95", "ab", true},
      {Short, "long file name.text", "long_fil.tex"},
      {Short, "abcdefghij.htmlx", "abcdefgh.htm"},
      {Short, "a.b.c", "a_b.c"},
      {Short, ".profile", ".pro"},
      {Short, ".", "."},
      {Short, "..", "_."},
      {Short, "noext123456", "noext123"},
      {Short, "name.", "name."},
      {Short, "x y+z[1].txt", "x_y_z_1_.txt"},
      {Short, "\x01\x1F\x20\x7F.t\"x", "___\x7F.t_x"},
      // High bytes are letters of the code page and stay; 0xFF does not.
      {Short, "\x80\xA0\xFF.\xE9", "\x80\xA0_.\xE9"},
      {Short, "1234567" + pair + ".txt", "1234567.txt", true},
      {Short, "1" + pair + "234567.txt", "1" + pair + "23456.txt", true},
      {Short, "a.b" + pair, "a.b" + pair, true},
      {Short, "a.bc" + pair, "a.bc", true},
      {Short, "ab\x95", "ab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    host::SetCodePage(c.shiftJis ? 932 : 0);
    auto text = Exact(c.input);
    const char* end = SanitiseComponent(text.get(), c.mode);
    EXPECT_EQ(std::string(text.get()), c.expected);
    EXPECT_EQ(end, text.get() + std::strlen(text.get()));
  }
}

TEST_F(SanitiseTest, PathsBehindTheDrivePrefix) {
  const Case cases[] = {
      {Short, "C:/Program Files/App/readme.txt", "C:/Program_/App/readme.txt"},
      {Long, "C:/Program Files/App/readme.txt", "C:/Program Files/App/readme.txt"},
      {Long, "C:/a?b/c*d", "C:/a_b/c_d"},
      {Short, "C:/dir.name.ext/x", "C:/dir_name.ext/x"},
      {Short, "/verylongdirectory/verylongfilename.text", "/verylong/verylong.tex"},
      {Short, "C:relative long/x", "C:relative/x"},
      // Without a drive prefix a colon is an ordinary forbidden byte.
      {Long, "D/:x/y", "D/_x/y"},
      {Short, "//server/share name/x", "//server/share_na/x"},
      {Short, "a//b/", "a//b/"},
      {Long, "a/" + std::string(300, 'b') + "/c", "a/" + std::string(255, 'b') + "/c"},
      {Short, "../x", "_./x"},
      // A lead byte in front of a '/' has no trail byte in its component and is dropped.
      {Long, "a\x95/b", "a/b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    host::SetCodePage(c.shiftJis ? 932 : 0);
    auto path = Exact(c.input);
    SanitisePath(path.get() + (HasDrive(path.get()) ? 2 : 0), c.mode);
    EXPECT_EQ(std::string(path.get()), c.expected);
  }
}

TEST_F(SanitiseTest, OnlyVolumesOf255ByteNamesGetLongNames) {
  EXPECT_EQ(NameModeFor(255), Long);
  EXPECT_EQ(NameModeFor(254), Short);
  EXPECT_EQ(NameModeFor(0), Short);
}

}  // namespace
