/*
 * Runs reg::ReplaceFileAtomically on real files in a temporary directory. Open supplies the handle
 * and the identity of the file as it was read, and the call under test receives both along with
 * the text to append. The tests then compare the result, the text on disk and the number of
 * directory entries, which would show a temporary file left behind.
 */
#include "platform/registry/ReplaceFileAtomically.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/registry/RegularFile.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are, so the comparison is byte for byte.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

size_t EntryCount(const fs::path& dir) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct ReadFile {
  std::unique_ptr<px::File> file;
  reg::FileIdentity identity;
};

// A function that returns a value cannot use ASSERT, so a failed open is recorded here and the
// handle may be null.
ReadFile Open(const fs::path& path) {
  ReadFile read;
  const px::Status opened =
      reg::OpenRegularFile(*px::Env::Default(), path.string(), &read.file, &read.identity);
  EXPECT_TRUE(opened.ok()) << opened.message();
  return read;
}

// The new version is the old file, copied through from the open handle, and
// what is appended to it.
TEST(ReplaceFileAtomicallyTest, CopiesTheFileReadAndAppends) {
  testsupport::TempDir dir;
  px::Env& env = *px::Env::Default();
  const fs::path path = dir / "user.reg";
  WriteText(path, "alt\n");
  ReadFile read = Open(path);
  ASSERT_TRUE(read.file);
  const auto replaced =
      reg::ReplaceFileAtomically(env, path.string(), read.identity, read.file.get(), "neu\n");
  ASSERT_TRUE(replaced.ok()) << replaced.status().message();
  EXPECT_EQ(replaced.value(), reg::Replacement::kDone);
  EXPECT_EQ(ReadText(path), "alt\nneu\n");
  EXPECT_EQ(EntryCount(dir.path()), 1u);

  const fs::path fresh = dir / "fresh.reg";
  // With no old file there is no handle to copy from, and the new file consists of the appended
  // text alone.
  const auto created = reg::ReplaceFileAtomically(env, fresh.string(), reg::FileIdentity::Missing(),
                                                  nullptr, "neu\n");
  ASSERT_TRUE(created.ok()) << created.status().message();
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
         // The rename puts a different file at the path, while writing in place changes the
         // contents of the same one; both must be noticed.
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
    ReadFile read;
    // Otherwise `read` keeps its null handle and default identity, as for a file that was not
    // there when we looked.
    if (c.existed) {
      WriteText(path, "alt\n");
      read = Open(path);
    }
    c.change(path);
    // Taken after the change, so the text that must survive is the other writer's, not "alt".
    const std::string after_change = fs::exists(path) ? ReadText(path) : "";
    const auto result = reg::ReplaceFileAtomically(
        *px::Env::Default(), path.string(), read.identity, read.file.get(), "unser Schlüssel\n");
    ASSERT_TRUE(result.ok()) << c.what << ": " << result.status().message();
    // Losing to another writer is a result of its own, not an error, which is why the status above
    // must be ok.
    EXPECT_EQ(result.value(), reg::Replacement::kFileChangedMeanwhile) << c.what;
    EXPECT_EQ(fs::exists(path) ? ReadText(path) : "", after_change) << c.what;
    // A removed file must stay removed, with nothing left in the directory.
    EXPECT_EQ(EntryCount(dir.path()), fs::exists(path) ? 1u : 0u) << c.what;
  }
}

}  // namespace
