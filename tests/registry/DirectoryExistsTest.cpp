#include "platform/registry/DirectoryExists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestPaths.h"

namespace {

TEST(DirectoryExistsTest, TrueExactlyForADirectory) {
  testsupport::TempDir temp;
  const std::string dir = temp.path().string();
  std::ofstream(temp / "file.txt") << "x";
  std::filesystem::create_directory(temp / "sub");
  std::filesystem::create_directory_symlink(temp / "sub", temp / "link");

  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {dir, true},
      {dir + "/", true},  // a trailing separator names the same directory
      {dir + "/sub", true},
      {dir + "/sub/..", true},
      {dir + "/link", true},
      {dir + "/file.txt", false},
      {dir + "/file.txt/", false},
      {dir + "/missing", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryExists(c.path), c.exists) << c.path;
}

}  // namespace
