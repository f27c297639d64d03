#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The shared corpus of real Paradox tables, or an empty path when this
// machine has none (tests that need it skip).
std::filesystem::path CorpusDir();

// A fresh, empty directory that is removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

#define SKIP_WITHOUT_CORPUS()                                          \
  do {                                                                 \
    if (testsupport::CorpusDir().empty()) GTEST_SKIP() << "no corpus"; \
  } while (0)
