/*
 * Serves reads from a buffered window and asks the base file only when Covers says no. Size()
 * records the length at which ReadAt may cut a window. WriteAt and Truncate forget both before
 * passing the call on, so even a failed call leaves nothing stale.
 */
#include "platform/paradox/env/ReadAheadFile.h"

#include <algorithm>
#include <cstring>

namespace px {

bool ReadAheadFile::Covers(uint64_t offset, size_t length) const {
  if (window_.empty() || offset < window_offset_) return false;
  const uint64_t inside = offset - window_offset_;
  return inside + length <= window_length_ || (window_reaches_end_ && inside <= window_length_);
}

Status ReadAheadFile::ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) {
  if (!Covers(offset, out.size())) {
    size_t length = std::max(kWindow, out.size());
    // With a known size of 200000, a read at 131072 asks for the remaining 68928 bytes, and a
    // later read at 200000 gets 0 bytes without another call.
    const bool ends_at_known_size =
        known_size_ && offset < *known_size_ && *known_size_ - offset <= length;
    if (ends_at_known_size) {
      length = std::max(out.size(), static_cast<size_t>(*known_size_ - offset));
    }
    window_.resize(length);
    window_offset_ = offset;
    window_length_ = 0;
    size_t got = 0;
    const Status status = base().ReadAt(offset, window_, &got);
    if (!status.ok()) {
      // An end flag left from the previous window would otherwise make a retry at this offset look
      // like end of file.
      window_.clear();
      return status;
    }
    window_length_ = std::min(got, window_.size());
    window_reaches_end_ = window_length_ < window_.size() || ends_at_known_size;
  }
  const size_t inside = static_cast<size_t>(offset - window_offset_);
  const size_t count = std::min(out.size(), window_length_ - inside);
  if (count > 0) std::memcpy(out.data(), window_.data() + inside, count);
  *bytes_read = count;
  return Status::Ok();
}

StatusOr<uint64_t> ReadAheadFile::Size() {
  auto size = ForwardingFile::Size();
  if (size.ok()) known_size_ = size.value();
  return size;
}

Status ReadAheadFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
  window_.clear();
  known_size_.reset();
  return ForwardingFile::WriteAt(offset, data);
}

Status ReadAheadFile::Truncate(uint64_t size) {
  window_.clear();
  known_size_.reset();
  return ForwardingFile::Truncate(size);
}

}  // namespace px
