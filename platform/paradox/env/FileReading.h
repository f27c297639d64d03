#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/paradox/env/Env.h"

namespace px {

// Reads `out.size()` bytes at `offset`; what lies past the end of the file
// reads as zeros (BDE may end a file inside its last block). `*present` says
// how many bytes came from the file.
inline Status ReadPadded(File& file, uint64_t offset, std::span<uint8_t> out, size_t* present) {
  size_t got = 0;
  PX_RETURN_IF_ERROR(file.ReadAt(offset, out, &got));
  got = std::min(got, out.size());
  std::fill(out.begin() + got, out.end(), 0);
  *present = got;
  return Status::Ok();
}

}  // namespace px
