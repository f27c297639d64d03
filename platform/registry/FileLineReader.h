#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/paradox/env/Env.h"
#include "platform/registry/RegLineReader.h"

namespace reg {

// Lines of an open file, read in blocks from its start, so that a file of
// any size needs memory for one line only. A line longer than `max_line`
// is an error: no registry line is that long, and a file made of one endless
// line must not take all memory.
class FileLineReader : public RegLineReader {
 public:
  FileLineReader(px::File& file, std::string path, size_t max_line);
  bool Next(std::string_view* line) override;
  px::Status status() const override { return status_; }

 private:
  // Reads more of the file behind what is buffered; false at its end or on an error.
  bool Fill();

  px::File& file_;
  std::string path_;
  size_t max_line_;
  uint64_t offset_ = 0;  // in the file, of the first byte not yet buffered
  std::string buffer_;
  size_t start_ = 0;  // of the next line in buffer_
  bool at_end_ = false;
  px::Status status_;
};

}  // namespace reg
