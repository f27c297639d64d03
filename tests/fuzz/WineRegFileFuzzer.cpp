// The Wine user.reg parser. Input: the file's text, then a key path (UTF-8;
// see PartedInput). A file that parses must take the new key so that the
// result parses again, holds the key, and keeps every byte of the old text
// in front of it, since Wine and other programs share the file.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/registry/WineRegFile.h"
#include "tests/fuzz/FuzzAssert.h"
#include "tests/fuzz/PartedInput.h"

FUZZ_PARTED_INPUT(2)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::PartedInput input(data, size, 2);
  const std::string file_name = "fuzz/user.reg";
  std::string text(reinterpret_cast<const char*>(input.part(0).data()), input.part(0).size());
  const std::string key(reinterpret_cast<const char*>(input.part(1).data()), input.part(1).size());
  reg::WineRegFile file;
  const px::Status parsed = reg::WineRegFile::Parse(text, file_name, &file);
  // Reading line by line for one key judges the file as reading it whole does.
  reg::TextLineReader lines(text);
  reg::WineRegFile scanned;
  const px::Status scan = reg::WineRegFile::Scan(lines, file_name, key, &scanned);
  FUZZ_ASSERT(scan.code() == parsed.code(), scan.message() + " / " + parsed.message());
  if (!parsed.ok()) {
    FUZZ_ASSERT(parsed.message().find(file_name) != std::string::npos, parsed.message());
    return 0;
  }
  FUZZ_ASSERT(file.text() == text, "the parsed file keeps its text");
  FUZZ_ASSERT(scanned.HasKey(key) == file.HasKey(key), "the key found either way");
  FUZZ_ASSERT(scanned.KeySection(key, {}) == file.KeySection(key, {}), "the same section to add");

  file.AddKey(key, std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
  FUZZ_ASSERT(file.HasKey(key), "the key just added");
  FUZZ_ASSERT(file.text().compare(0, text.size(), text) == 0, "the old text is kept");

  reg::WineRegFile reread;
  const px::Status again = reg::WineRegFile::Parse(file.text(), file_name, &reread);
  FUZZ_ASSERT(again.ok(), again.message());
  FUZZ_ASSERT(reread.HasKey(key), "the key added, after reading the file again");
  return 0;
}
