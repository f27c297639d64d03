#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegLineReader.h"
#include "platform/registry/RegistryBackend.h"

namespace reg {

// One value as Windows stores it: strings are UTF-16LE with their
// terminating NUL, a DWORD is four little-endian bytes.
struct WineRegValue {
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};

// A Wine registry file (user.reg) read into memory. It keeps the file's
// bytes: adding a key appends a section and leaves every byte before it as it
// was, since Wine, other programs and the user all share this file.
//
// Key paths are UTF-8, components separated by '\', relative to the file's
// root; paths and value names compare without regard to case.
class WineRegFile {
 public:
  // Fails with kCorrupt (naming `file_name` and the line) for anything that is
  // not a version 2 registry file we fully understand: refusing beats
  // rewriting a file whose meaning we may have got wrong.
  static px::Status Parse(std::string text, const std::string& file_name, WineRegFile* out);

  // Reads the lines of a file, checking every one as Parse does, but keeps
  // only what `key_path` needs: its values, and whether it or a key below
  // it exists. HasKey and FindValue answer for that key alone, and text()
  // stays empty: a registry of any size needs memory for one line and one key.
  static px::Status Scan(RegLineReader& lines, const std::string& file_name,
                         const std::string& key_path, WineRegFile* out);

  // The text of a file that holds no key yet. `arch_line` ("#arch=win64") is
  // written when not empty.
  static std::string NewFileText(const std::string& arch_line);

  // A key path as it appears between the brackets of a section line.
  static std::string EncodeKeyPath(std::u16string_view path);

  // The root always exists; so does every parent of a key in the file.
  bool HasKey(const std::string& path) const;

  // The value, or null. Where a file names a value twice the last one counts,
  // as when Wine loads it.
  const WineRegValue* FindValue(const std::string& path, const std::string& name) const;

  // What adding an empty key appends to the file: its section, after a line
  // end for a last line that has none. Its missing parents need no section
  // of their own: a section implies them.
  std::string KeySection(const std::string& path,
                         std::chrono::system_clock::time_point modified) const;

  // Appends KeySection to text() and adds the key.
  void AddKey(const std::string& path, std::chrono::system_clock::time_point modified);

  const std::string& text() const { return text_; }

 private:
  struct Value {
    std::u16string folded_name;
    WineRegValue value;
  };
  struct Section {
    std::u16string folded_path;
    std::vector<Value> values;
  };
  friend class WineRegParser;

  std::string text_;
  std::string newline_ = "\n";
  char last_byte_ = '\0';  // of the file as read
  std::vector<Section> sections_;
};

}  // namespace reg
