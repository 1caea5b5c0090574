// The user's documents: the manual page and the release's README name every option `mksfx help` names, and the
// manual page is roff that groff formats without a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "builder_fixtures.h"
#include "missing_prerequisite.h"

namespace {

std::string TextOf(const std::string& relative) {
  const Bytes bytes = builder_test::ReadFile(std::string(SFX_SOURCE_DIR) + "/" + relative);
  return std::string(bytes.begin(), bytes.end());
}

// The options a text names: "-o", "-C", "--title" and the like, each after a blank, a bracket or a bar.
std::set<std::string> OptionsIn(const std::string& text) {
  static const std::regex option(R"((?:^|[\s\[|(`])(--?[A-Za-z][a-z0-9-]*))");
  std::set<std::string> options;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) options.insert((*it)[1]);
  return options;
}

// Roff writes a minus sign as "\-".
std::string Unescaped(std::string roff) {
  for (size_t at = 0; (at = roff.find("\\-", at)) != std::string::npos;) roff.erase(at, 1);
  return roff;
}

TEST(UserDocsTest, ManualPageAndReleaseReadmeNameEveryOption) {
  const builder_test::MksfxOutcome help = builder_test::RunMksfxCaptured({"help"}, "/nowhere");
  ASSERT_EQ(help.Status, 0);
  // The examples at the end also call other programs, with their own options.
  const std::set<std::string> named = OptionsIn(help.Out.substr(0, help.Out.find("\nexamples:")));
  // A regular expression that finds nothing would let every document pass.
  for (const char* option : {"-o", "-C", "--title", "--restore-attributes", "--version-info", "--skip", "--version"})
    ASSERT_EQ(named.count(option), 1u) << option;
  const std::set<std::string> manual = OptionsIn(Unescaped(TextOf("docs/user/mksfx.1")));
  const std::set<std::string> readme = OptionsIn(TextOf("docs/user/README.md"));
  for (const std::string& option : named) {
    EXPECT_EQ(manual.count(option), 1u) << option << " is missing from docs/user/mksfx.1";
    EXPECT_EQ(readme.count(option), 1u) << option << " is missing from docs/user/README.md";
  }
}

TEST(UserDocsTest, ManualPageFormatsWithoutWarnings) {
  if (!builder_test::ToolAvailable("groff")) MISSING_PREREQUISITE("groff is not installed");
  const std::string command =
      "groff -man -ww -z " + builder_test::Quote(std::string(SFX_SOURCE_DIR) + "/docs/user/mksfx.1") + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string warnings;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) warnings += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(warnings, "");
}

}  // namespace
