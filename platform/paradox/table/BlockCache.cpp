#include "platform/paradox/table/BlockCache.h"

#include <algorithm>

#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/Cipher.h"

namespace px {

Status BlockCache::Load(File& file, const TableHeader& header, uint16_t number, size_t ahead) {
  if (Has(number)) return Status::Ok();
  const bool in_order = count_ > 0 && number == first_ + count_;
  count_ = 0;
  block_size_ = header.block_size;
  const size_t most = std::max<size_t>(1, kMaxBytes / block_size_);
  const size_t run = in_order ? 1 + std::min(ahead, most - 1) : 1;
  const size_t length = run * block_size_;
  if (length > capacity_) {
    bytes_.reset(new uint8_t[length]);
    capacity_ = length;
  }
  const std::span<uint8_t> bytes(bytes_.get(), length);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, header.BlockOffset(number), bytes, &present));
  if (header.encrypted()) {
    for (size_t k = 0; k < run; ++k) {
      cipher::DecryptBlock(bytes.subspan(k * block_size_, block_size_),
                           header.encryption_key, static_cast<uint32_t>(number + k));
    }
  }
  first_ = number;
  count_ = run;
  return Status::Ok();
}

}  // namespace px
