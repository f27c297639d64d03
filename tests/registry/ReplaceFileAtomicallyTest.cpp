/*
 * Checks that a registry file is swapped for its new version only while the file on disk is still
 * the one that was read. Each case works in its own temporary directory: the file is opened, its
 * identity is taken with fstat on that descriptor, and the replacement gets path, identity and
 * descriptor together. The identity has to be taken before another writer touches the path, since
 * it is what the call compares the file with.
 */
#include "platform/registry/posix/ReplaceFileAtomically.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  // The stream is a temporary, so the text is flushed and the file closed by the end of this
  // statement. An existing file is truncated in place and stays the same inode.
  std::ofstream(path, std::ios::binary) << text;
}

size_t EntryCount(const fs::path& dir) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The new version is the old file, copied through from the open handle, and
// what is appended to it.
TEST(ReplaceFileAtomicallyTest, CopiesTheFileReadAndAppends) {
  testsupport::TempDir dir;
  const fs::path path = dir / "user.reg";
  WriteText(path, "alt\n");
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat info;
  ASSERT_EQ(::fstat(fd, &info), 0);
  ASSERT_TRUE(
      reg::ReplaceFileAtomically(path, reg::FileIdentity::Of(info), fd, "neu\n").ok());
  ::close(fd);
  EXPECT_EQ(ReadText(path), "alt\nneu\n");
  // One entry means that no temporary file was left beside the target.
  EXPECT_EQ(EntryCount(dir.path()), 1u);

  const fs::path fresh = dir / "fresh.reg";
  // With the identity Missing there is no old text to copy, so -1 stands in for the descriptor and
  // the result is just the appended text.
  ASSERT_TRUE(reg::ReplaceFileAtomically(fresh, reg::FileIdentity::Missing(), -1, "neu\n").ok());
  EXPECT_EQ(ReadText(fresh), "neu\n");
}

// Another program (Wine's server on exit) changed the file between our read
// and our rename: our copy would undo its change, so nothing is written.
TEST(ReplaceFileAtomicallyTest, AFileChangedSinceItWasReadIsLeftToItsWriter) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    bool existed;
  } cases[] = {
      {"renamed into place",
       [](const fs::path& p) {
         // Writing beside the file and renaming gives the path a different inode, while the next
         // case changes the same inode in place.
         WriteText(p.string() + ".new", "von Wine\n");
         fs::rename(p.string() + ".new", p);
       },
       true},
      {"written in place", [](const fs::path& p) { WriteText(p, "von Wine, neu\n"); }, true},
      {"removed", [](const fs::path& p) { fs::remove(p); }, true},
      {"created meanwhile", [](const fs::path& p) { WriteText(p, "von Wine\n"); }, false},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const fs::path path = dir / "user.reg";
    int fd = -1;
    // Missing stays in force for the case where the file appears only after the read; the other
    // cases overwrite it with the real identity.
    reg::FileIdentity read = reg::FileIdentity::Missing();
    if (c.existed) {
      WriteText(path, "alt\n");
      fd = ::open(path.c_str(), O_RDONLY);
      struct stat info;
      ASSERT_EQ(::fstat(fd, &info), 0);
      read = reg::FileIdentity::Of(info);
    }
    c.change(path);
    const std::string after_change = fs::exists(path) ? ReadText(path) : "";
    const reg::RegResult result = reg::ReplaceFileAtomically(path, read, fd, "unser Schlüssel\n");
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(result.code(), reg::RegCode::kChanged) << c.what;
    EXPECT_EQ(fs::exists(path) ? ReadText(path) : "", after_change) << c.what;
    // After a refusal the directory holds the other writer's file, or nothing if it was removed,
    // and no leftover of ours.
    EXPECT_EQ(EntryCount(dir.path()), fs::exists(path) ? 1u : 0u) << c.what;
  }
}

}  // namespace
