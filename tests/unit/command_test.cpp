// Splitting the command into the program and its parameters.
#include <gtest/gtest.h>

#include "archive/command.h"
#include "test_support.h"

namespace {

class CommandTest : public CoreTest {};

TEST_F(CommandTest, SplitsProgramAndParameters) {
  struct Case {
    const char* command;
    const char* program;
    const char* parameters;
  };
  const Case cases[] = {
      {"notepad readme.txt", "notepad", "readme.txt"},
      {"\"C:\\Program Files\\App\\setup.exe\"  /S \"x y\"", "C:\\Program Files\\App\\setup.exe", "/S \"x y\""},
      {" \t setup.exe\t-q ", "setup.exe", "-q "},
      {"   ", "", ""},
      {"", "", ""},
      {"\"unclosed name", "unclosed name", ""},
      {"a\"b c", "a\"b", "c"},
      {"\"\"x", "", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(SplitCommand(c.command), c.parameters) << c.command;
    EXPECT_STREQ(Work->ScratchText, c.program) << c.command;
  }
}

}  // namespace
