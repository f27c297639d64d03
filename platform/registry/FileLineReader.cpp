/*
 * Serves lines as views into a buffer that is refilled block by block. Next searches for a line
 * feed and calls Fill while none is buffered; Fill first drops the consumed bytes, which is why a
 * returned line is valid only until the next call. An error stays in status_ and stops further
 * reads.
 */
#include "platform/registry/FileLineReader.h"

#include <span>

namespace reg {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

FileLineReader::FileLineReader(px::File& file, std::string path, size_t max_line)
    : file_(file), path_(std::move(path)), max_line_(max_line) {}

bool FileLineReader::Fill() {
  if (at_end_ || !status_.ok()) return false;
  // Drop the lines already handed out before reading behind the rest.
  buffer_.erase(0, start_);
  start_ = 0;
  const size_t kept = buffer_.size();
  buffer_.resize(kept + kBlockSize);
  size_t got = 0;
  status_ = file_.ReadAt(
      offset_, std::span(reinterpret_cast<uint8_t*>(buffer_.data()) + kept, kBlockSize), &got);
  // Cut back to the bytes really read, so that the zeros resize put there are not taken for file
  // content.
  buffer_.resize(kept + (status_.ok() ? got : 0));
  if (!status_.ok()) return false;
  offset_ += got;
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  last_byte_ = buffer_.back();
  return true;
}

bool FileLineReader::Next(std::string_view* line) {
  size_t searched = start_;
  for (;;) {
    const size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos) {
      *line = CutLine(buffer_, start_, end, &last_line_had_cr_);
      start_ = end + 1;
      return true;
    }
    if (buffer_.size() - start_ > max_line_) {
      status_ =
          px::Status(px::StatusCode::kCorrupt, "Die Registrierungsdatei '" + path_ +
                                                   "' ist beschädigt (eine Zeile ist länger als " +
                                                   std::to_string(max_line_) + " Bytes).");
      return false;
    }
    // With 50 bytes buffered and start_ at 10, the 40 bytes already searched move to the front, so
    // the search goes on at 40.
    searched = buffer_.size() - start_;  // offset from start_, which Fill moves to 0
    if (!Fill()) break;
  }
  // Fill also returns false on a read error, and then the rest in the buffer may be half a line,
  // so it is not handed out.
  if (!status_.ok() || start_ >= buffer_.size()) return false;
  // The last line of a file without a line end after it.
  *line = CutLine(buffer_, start_, buffer_.size(), &last_line_had_cr_);
  start_ = buffer_.size();
  return true;
}

}  // namespace reg
