/*
 * Holds one run of neighbouring blocks in a single buffer; `first_`, `count_` and `base_` say
 * which blocks these are and where they start. Opening fills it with LoadStart and, once the
 * header is read from those bytes, passes that to AdoptStart. Later misses go through Load, which
 * reuses the buffer.
 */
#include "platform/paradox/table/BlockCache.h"

#include <algorithm>

#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/Cipher.h"

namespace px {

Status BlockCache::Load(File& file, const TableHeader& header, uint16_t number, size_t ahead) {
  if (Has(number)) return Status::Ok();
  const bool in_order = count_ > 0 && number == first_ + count_;
  // Emptied before the buffer is overwritten, so a failed read leaves no block that Has() reports.
  count_ = 0;
  block_size_ = header.block_size;
  const size_t most = std::max<size_t>(1, kMaxBytes / block_size_);
  // With 4096-byte blocks `most` is 32, so an `ahead` of 50 gives 1 + 31 blocks.
  const size_t run = in_order ? 1 + std::min(ahead, most - 1) : 1;
  const size_t length = run * block_size_;
  Reserve(length);
  start_length_ = 0;
  base_ = 0;
  const std::span<uint8_t> bytes(bytes_.get(), length);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, header.BlockOffset(number), bytes, &present));
  if (header.encrypted()) {
    for (size_t k = 0; k < run; ++k) {
      // The block number goes into the cipher, so each block is decrypted separately.
      cipher::DecryptBlock(bytes.subspan(k * block_size_, block_size_),
                           header.encryption_key, static_cast<uint32_t>(number + k));
    }
  }
  first_ = number;
  count_ = run;
  return Status::Ok();
}

void BlockCache::Reserve(size_t length) {
  if (length > capacity_) {
    bytes_.reset(new uint8_t[length]);
    capacity_ = length;
  }
}

Status BlockCache::LoadStart(File& file, uint64_t file_size) {
  count_ = 0;
  start_length_ = 0;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(file_size, kMaxBytes));
  if (length == 0) return Status::Ok();
  Reserve(length);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, 0, std::span(bytes_.get(), length), &present));
  start_length_ = present;
  return Status::Ok();
}

void BlockCache::AdoptStart(const TableHeader& header) {
  count_ = 0;
  if (header.block_size == 0 || header.header_size > start_length_) return;
  // A full 128 KiB less a 2048-byte header leaves 129024 bytes, or 31 whole blocks of 4096; a
  // block cut off is left to Load.
  const size_t blocks = std::min<size_t>((start_length_ - header.header_size) / header.block_size,
                                         header.file_blocks);
  block_size_ = header.block_size;
  base_ = header.header_size;
  first_ = 1;
  count_ = blocks;
  if (header.encrypted()) {
    for (size_t k = 0; k < blocks; ++k) {
      cipher::DecryptBlock(std::span(bytes_.get() + base_ + k * block_size_, block_size_),
                           header.encryption_key, static_cast<uint32_t>(1 + k));
    }
  }
}

}  // namespace px
