/*
 * Finds the sample tables that tests read and gives each test a temporary directory that is
 * deleted with its owner.
 */
#include "tests/support/TestPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testsupport {

std::filesystem::path CorpusDir() {
  std::filesystem::path dir = IMPORTER_CORPUS_DIR;
  // The environment variable wins over the built-in path even when it names no directory; the
  // result is then empty.
  if (const char* override_dir = std::getenv("IMPORTER_CORPUS_DIR")) dir = override_dir;
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

std::vector<std::filesystem::path> CorpusFiles(const std::string& extension) {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lower(extension);
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = CorpusDir();
  if (dir.empty()) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // The extension is compared with its dot, so callers pass ".db", in either case.
    if (entry.is_regular_file() && lower(entry.path().extension().string()) == wanted) {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path TableBeside(const std::filesystem::path& companion) {
  for (const char* extension : {".DB", ".db"}) {
    std::filesystem::path candidate = companion;
    candidate.replace_extension(extension);
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return {};
}

std::vector<uint8_t> ReadDiskFile(const std::filesystem::path& path) {
  // An unreadable file gives an empty vector, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TempDir::TempDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("importer-test-" + std::to_string(random()));
    std::error_code ec;
    // False when the name already exists, so a directory is never shared; another random number is
    // tried.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without a filesystem exception, which would end
  // the program if it left a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
