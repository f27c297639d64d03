#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

// Data blocks of a .DB read whole and decrypted, a run of neighbours in the
// file at a time. A block asked for out of order is read alone; once blocks
// are asked for in file order, the ones after it come along in the same
// read, up to kMaxBytes: walking or scanning a table whose blocks lie in
// chain order then costs one read per 128 KiB, not one per block.
//
// Opening starts with the file's first kMaxBytes, header included, so that
// a table that small is read with one call, by the open's walk of its chain,
// and its records are then read from memory.
class BlockCache {
 public:
  static constexpr size_t kMaxBytes = 128 * 1024;

  // Forgets the blocks read: the file has changed.
  void Clear() {
    count_ = 0;
    start_length_ = 0;
  }
  bool Has(uint16_t number) const {
    return number >= first_ && static_cast<size_t>(number - first_) < count_;
  }
  // Reads block `number` unless Has() it. When it is the block right after
  // those at hand, up to `ahead` blocks that follow it in the file come along.
  Status Load(File& file, const TableHeader& header, uint16_t number, size_t ahead);
  // The whole block `number`, which Has().
  std::span<const uint8_t> Block(uint16_t number) const {
    return {bytes_.get() + base_ + (number - first_) * block_size_, block_size_};
  }

  // Reads the first kMaxBytes of a file of `file_size` bytes (fewer when it
  // is shorter), before its header is known; start() holds them, as they
  // are in the file, until the next Load or Clear.
  Status LoadStart(File& file, uint64_t file_size);
  std::span<const uint8_t> start() const { return {bytes_.get(), start_length_}; }
  // Once the header has been read from start(): the blocks wholly among
  // those bytes are at hand, decrypted.
  void AdoptStart(const TableHeader& header);

 private:
  // Room for `length` bytes.
  void Reserve(size_t length);

  uint16_t first_ = 0;  // block number of the first block in bytes_
  size_t count_ = 0;
  size_t block_size_ = 0;
  size_t base_ = 0;          // where the first block starts in bytes_
  size_t start_length_ = 0;  // bytes of the file's start in bytes_, see LoadStart
  // Left uninitialised until read into: clearing kMaxBytes for every table
  // opened would cost more than reading a small table.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

}  // namespace px
