#pragma once

#include <cstddef>
#include <string_view>

#include "platform/registry/RegistryBackend.h"

namespace reg {

// The lines of a registry file, one at a time, without their line ends.
class RegLineReader {
 public:
  virtual ~RegLineReader() = default;

  // False at the end of the text, or when reading failed (see status()).
  // The line stays valid until the next call.
  virtual bool Next(std::string_view* line) = 0;
  virtual px::Status status() const { return px::Status::Ok(); }

  // Whether the line last returned ended in CR LF.
  bool last_line_had_cr() const { return last_line_had_cr_; }
  // The last byte of everything read so far ('\0' before any).
  char last_byte() const { return last_byte_; }

 protected:
  bool last_line_had_cr_ = false;
  char last_byte_ = '\0';
};

// The line of `text` from `start` to `end` (the position of its '\n' or of
// the text's end) without its line end; *had_cr tells whether a CR came
// before the LF.
std::string_view CutLine(std::string_view text, size_t start, size_t end, bool* had_cr);

// Lines of a text in memory.
class TextLineReader : public RegLineReader {
 public:
  explicit TextLineReader(std::string_view text);
  bool Next(std::string_view* line) override;

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace reg
