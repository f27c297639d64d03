/*
 * Checks DirectoryExists against a real temporary directory holding a file, a subdirectory and,
 * where possible, a link to it.
 */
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
  // Not every file system makes links (Wine's Windows API does not).
  std::error_code no_links;
  // The error_code overload reports failure instead of throwing, so the test can go on without the
  // link.
  std::filesystem::create_directory_symlink(temp / "sub", temp / "link", no_links);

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
  for (const Case& c : cases) {
    // Drops the link case alone; without a link the path would be missing and the expected true
    // would fail.
    if (no_links && c.path == dir + "/link") continue;
    EXPECT_EQ(DirectoryExists(c.path), c.exists) << c.path;
  }
}

}  // namespace
