// The stub starts at its own entry point, so its link map must show nothing the C runtime's start-up would run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "missing_prerequisite.h"

TEST(StubEntry, LinksNoStaticConstructorsDestructorsOrThreadLocalData) {
  const std::filesystem::path map = std::filesystem::path(SFX_STUB_PATH).replace_filename("sfx.map");
  if (!std::filesystem::exists(map)) MISSING_PREREQUISITE(map << " is not built (scripts/build.sh builds the stub)");
  // An input section taken into the image is listed with its address; the linker script's own patterns
  // for the same names ("*(.ctors)") are not.
  const std::regex startupWork(R"(^ \.(ctors|dtors|tls|CRT\$X[LCIPT]\w*)(\.\S*)?\s+0x)");
  std::ifstream in(map);
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_FALSE(std::regex_search(line, startupWork)) << "nothing would run this: " << line;
  }
  EXPECT_GT(lines, 100u) << "the map is empty";
}
