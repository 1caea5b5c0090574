// Shortening output paths for the file label: whole, front and title, title alone, directories, DBCS.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "paths/display.h"
#include "test_support.h"

namespace {

class DisplayTest : public CoreTest {};

TEST_F(DisplayTest, ShortenedToTheLabel) {
  struct Case {
    std::string path;
    std::string expected;
    bool shiftJis = false;
  };
  const std::string pair = "\x95\x5C";  // one Shift_JIS character; its trail byte is a '\'
  const Case cases[] = {
      {"C:/Program Files/App/readme.txt", "C:/Program Files/App/readme.txt"},
      {"C:/Program Files/Some Dir/readme.txt", "C:/Program Files/.../readme.txt"},
      {"C:/Program Files/Apps/readme.txt", "C:/Program Files/.../readme.txt"},
      // A title of 27 bytes leaves no front; one of 28 is shown whole behind ".../", past the label's 31.
      {"C:/d/" + std::string(27, 't'), ".../" + std::string(27, 't')},
      {"C:/d/" + std::string(28, 't'), ".../" + std::string(28, 't')},
      // A directory entry has no title: its last component stands in, with its '/'.
      {"C:/Program Files/Some Dir/manuals/", "C:/Program Files/So.../manuals/"},
      {"C:/" + std::string(40, 'd') + "/", ".../" + std::string(40, 'd') + "/"},
      // The front never ends inside a DBCS pair.
      {"C:/Program Files" + pair + "/Dir/readme.txt", "C:/Program Files.../readme.txt", true},
      {"C:/Program Files" + pair + "/Dir/readme.txt", "C:/Program Files\x95.../readme.txt"},
      // The title is found by whole characters too.
      {"C:/some/longer/folder/name/" + pair + ".txt", "C:/some/longer/folder.../" + pair + ".txt", true},
      {"C:/some/longer/folder/name/" + pair + ".txt", "C:/some/longer/folder/n.../.txt"},
      // A title the platform cannot hold is cut to 255 bytes.
      {"C:/" + std::string(300, 'x'), ".../" + std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host::SetCodePage(c.shiftJis ? 932 : 0);
    const auto path = std::make_unique<char[]>(c.path.size() + 1);
    std::memcpy(path.get(), c.path.c_str(), c.path.size() + 1);
    const auto out = std::make_unique<char[]>(260);
    ShortenForDisplay(out.get(), path.get(), 32);
    EXPECT_EQ(std::string(out.get()), c.expected);
  }
}

}  // namespace
