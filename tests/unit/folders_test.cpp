// Creating the folders along an output path: every prefix in front of a '/', never the last part.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "paths/folders.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class FoldersTest : public CoreTest {};

TEST_F(FoldersTest, EveryFolderInFrontOfTheLastPart) {
  // The folders are made one level at a time, so each one existing shows the shorter ones came first.
  CreateFolders((Folder.string() + "/C:/App/doc/readme.txt").c_str());
  EXPECT_TRUE(fs::is_directory(Folder / "C:" / "App" / "doc"));
  EXPECT_FALSE(fs::exists(Folder / "C:" / "App" / "doc" / "readme.txt"));

  // A directory entry's path ends with '/': the directory itself is made; existing folders are no matter.
  CreateFolders((Folder.string() + "/C:/App/doc/sub/").c_str());
  EXPECT_TRUE(fs::is_directory(Folder / "C:" / "App" / "doc" / "sub"));
}

TEST_F(FoldersTest, PathLongerThanTheWorkBufferGetsOnlyTheFoldersThatFit) {
  // Two paths, so that one has a '/' exactly at the buffer's last byte and the other just behind it.
  for (const std::string& start : {Folder.string() + "/", Folder.string() + "/ee/"}) {
    SCOPED_TRACE(start);
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    std::string path = start;
    while (path.size() < 600) path += "d/";
    path += "file";
    const auto exact = std::make_unique<char[]>(path.size() + 1);
    std::memcpy(exact.get(), path.c_str(), path.size() + 1);
    CreateFolders(exact.get());
    for (size_t i = Folder.string().size() + 1; i < path.size(); ++i) {
      if (path[i] != '/') continue;
      // The 516-byte buffer holds a prefix of 515 bytes and its terminator.
      EXPECT_EQ(fs::is_directory(path.substr(0, i)), i <= 515) << i;
    }
  }
}

}  // namespace
