#pragma once

#include <string>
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
  virtual RegResult status() const { return RegResult::Ok(); }

  // Whether the line last returned ended in CR LF.
  bool last_line_had_cr() const { return last_line_had_cr_; }
  // The last byte of everything read so far ('\0' before any).
  char last_byte() const { return last_byte_; }

 protected:
  bool last_line_had_cr_ = false;
  char last_byte_ = '\0';
};

// Lines of a text in memory.
class TextLineReader : public RegLineReader {
 public:
  explicit TextLineReader(std::string_view text);
  bool Next(std::string_view* line) override;

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Lines of an open file, read in blocks from its start, so that a file of
// any size needs memory for one line only. A line longer than `max_line`
// is an error: no registry line is that long, and a file made of one endless
// line must not take all memory.
class FileLineReader : public RegLineReader {
 public:
  FileLineReader(int fd, std::string path, size_t max_line);
  bool Next(std::string_view* line) override;
  RegResult status() const override { return status_; }

 private:
  // Reads more of the file behind what is buffered; false at its end or on an error.
  bool Fill();

  int fd_;
  std::string path_;
  size_t max_line_;
  std::string buffer_;
  size_t start_ = 0;  // of the next line in buffer_
  bool at_end_ = false;
  RegResult status_;
};

}  // namespace reg
