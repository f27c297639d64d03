#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The shared corpus of real Paradox tables, or an empty path when this
// machine has none (tests that need it skip).
std::filesystem::path CorpusDir();

// The corpus's files with this extension (".db", ".px"), in any case, sorted
// so that failures name the same file on every machine; none without a corpus.
std::vector<std::filesystem::path> CorpusFiles(const std::string& extension);

// The table beside a companion file (.px, .val): the same stem with ".DB"
// or ".db"; empty when there is none.
std::filesystem::path TableBeside(const std::filesystem::path& companion);

// The bytes of a file on disk; none when it cannot be read.
std::vector<uint8_t> ReadDiskFile(const std::filesystem::path& path);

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
