// The floors of the house, read from the includes: a folder uses only its own files and the floors below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each line is a floor, from the top; folders on one floor do not use each other. The stub's user interface is
// the roof, so that no host tool can use it; the builder's rooms and the tools stand on the core.
const std::vector<std::vector<std::string>> Floors = {
    {"src/ui"},
    {"builder/cli"},
    {"builder/package"},
    {"builder/encoder", "tools"},
    {"builder/identity"},
    {"src/startup"},
    {"src/archive"},
    {"src/settings"},
    {"src/decode"},
    {"src/sink"},
    {"src/paths", "src/timestamps"},
    {"src/state"},
    {"src/format", "src/platform", "src/common"},
};

// The folders that an include written as "a/b.h" is looked for in, as the builds' include paths give them.
const std::vector<std::string> IncludeRoots = {"src", "builder", "tools"};

int FloorOf(const std::string& folder) {
  for (size_t floor = 0; floor < Floors.size(); ++floor)
    for (const std::string& name : Floors[floor])
      if (folder == name) return static_cast<int>(floor);
  return -1;
}

// The folder of the house that a file (a path from the top of the repository) belongs to: the room in builder/,
// the subsystem in src/ (platform with its two implementations), or tools.
std::string FolderOf(const std::string& path) {
  const fs::path p(path);
  auto part = p.begin();
  const std::string top = part->string();
  if (top == "tools") return top;
  ++part;
  return top + "/" + part->string();
}

// Why file may not include the header at target ("" when it may); both are paths from the top.
std::string Violation(const std::string& file, const std::string& target) {
  const std::string from = FolderOf(file);
  const std::string to = FolderOf(target);
  if (from == to) return "";
  const int fromFloor = FloorOf(from);
  const int toFloor = FloorOf(to);
  if (fromFloor < 0) return from + " is on no floor";
  if (toFloor < 0) return to + " is on no floor";
  if (toFloor == fromFloor) return from + " uses " + to + " on its own floor";
  if (toFloor < fromFloor) return from + " uses " + to + ", a floor above it";
  return "";
}

TEST(FloorsTest, ViolationTellsTheWaysUpAndSideways) {
  const struct {
    const char* File;
    const char* Target;
    bool Allowed;
  } cases[] = {
      {"src/archive/walk.cpp", "src/archive/extract.h", true},
      {"src/archive/walk.cpp", "src/decode/decoder.h", true},
      {"src/decode/block_decoder.cpp", "src/sink/sink.h", true},
      {"src/decode/block_decoder.cpp", "src/archive/walk.h", false},
      {"src/state/errors.cpp", "src/startup/startup.h", false},
      {"src/paths/join.cpp", "src/timestamps/calendar.h", false},
      {"src/platform/host/files.cpp", "src/platform/platform.h", true},
      {"builder/cli/cli.cpp", "builder/encoder/lzh_encoder.h", true},
      {"builder/encoder/chunked_compression.h", "builder/package/lzh_writer.h", false},
      {"builder/package/installer.cpp", "src/format/format.h", true},
      {"builder/package/installer.cpp", "builder/identity/pe_image.h", true},
      {"builder/identity/stub_identity.cpp", "builder/encoder/bytes.h", false},
      {"builder/cli/list_command.cpp", "src/ui/install_dialog.h", false},
      {"builder/cli/extract_command.cpp", "src/platform/resource_ids.h", true},
      {"tools/stub_layout.cpp", "builder/package/installer.h", false},
      {"tools/stub_layout.cpp", "builder/identity/pe_format.h", true},
      {"src/nowhere/x.cpp", "src/common/text.h", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Violation(c.File, c.Target).empty(), c.Allowed) << c.File << " -> " << c.Target;
}

// Every quoted include of the house's own code, resolved as the compiler resolves it.
TEST(FloorsTest, NoFolderUsesAFloorAboveIt) {
  const fs::path top(SFX_SOURCE_DIR);
  const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<std::string> faults;
  size_t files = 0;
  for (const std::string& root : IncludeRoots) {
    for (const auto& item : fs::recursive_directory_iterator(top / root)) {
      const std::string extension = item.path().extension().string();
      if (!item.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++files;
      const std::string file = fs::relative(item.path(), top).generic_string();
      std::ifstream in(item.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, match, include)) continue;
        std::string target;
        for (const fs::path& base : {item.path().parent_path(), top / "src", top / "builder", top / "tools"}) {
          if (fs::exists(base / match[1].str())) {
            target = fs::relative(base / match[1].str(), top).generic_string();
            break;
          }
        }
        if (target.empty()) {
          faults.push_back(file + ": \"" + match[1].str() + "\" is found nowhere");
          continue;
        }
        const std::string why = Violation(file, target);
        if (!why.empty()) faults.push_back(file + ": " + why);
      }
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Windows' own headers belong to the stub's user interface and the platform's two Windows sides (the stub's calls,
// and the host tools' calls on Windows); everything else reaches the system through the seam.
TEST(FloorsTest, OnlyTheWindowsSidesIncludeWindowsHeaders) {
  const fs::path top(SFX_SOURCE_DIR);
  const std::regex windowsHeader(R"(^\s*#\s*include\s+<(windows|shellapi|winternl)\.h>)", std::regex::icase);
  const std::vector<std::string> allowed = {"src/ui/", "src/platform/win32/", "src/platform/host/windows/"};
  std::vector<std::string> faults;
  for (const std::string& root : IncludeRoots) {
    for (const auto& item : fs::recursive_directory_iterator(top / root)) {
      if (!item.is_regular_file()) continue;
      const std::string file = fs::relative(item.path(), top).generic_string();
      bool mayInclude = false;
      for (const std::string& place : allowed) mayInclude = mayInclude || file.rfind(place, 0) == 0;
      std::ifstream in(item.path());
      for (std::string line; std::getline(in, line);)
        if (!mayInclude && std::regex_search(line, windowsHeader)) faults.push_back(file + ": " + line);
    }
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
