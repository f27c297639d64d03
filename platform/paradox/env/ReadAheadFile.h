#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/paradox/env/ForwardingEnv.h"

namespace px {

// A file read through a window of kWindow bytes: a read that falls outside
// the window reads the window anew from its offset on, so a file read in
// small pieces from front to back costs one call per window, not one per
// piece. For a file read whole once (a .PX at the open); another program's
// change is seen only from the next window on, and this handle's own
// writes drop the window. A window ends at the size Size() last gave, so
// that reading it does not take a second call to find the end.
class ReadAheadFile : public ForwardingFile {
 public:
  static constexpr size_t kWindow = 128 * 1024;

  using ForwardingFile::ForwardingFile;

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) override;
  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override;
  Status Truncate(uint64_t size) override;
  StatusOr<uint64_t> Size() override;

 private:
  // Whether the window answers a read of `length` bytes at `offset`: it
  // holds them, or it ends where the file did when it was read.
  bool Covers(uint64_t offset, size_t length) const;

  std::vector<uint8_t> window_;
  uint64_t window_offset_ = 0;
  size_t window_length_ = 0;  // bytes of window_ that came from the file
  bool window_reaches_end_ = false;
  std::optional<uint64_t> known_size_;
};

}  // namespace px
