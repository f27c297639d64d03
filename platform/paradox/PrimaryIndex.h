#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/BlockChain.h"
#include "platform/paradox/Env.h"
#include "platform/paradox/IndexLeaves.h"
#include "platform/paradox/TableHeader.h"

namespace px {

// A keyed table's primary index (.PX): a tree of blocks whose entries are a
// key and three flipped 16-bit numbers (child block, records below, 0).
class PrimaryIndex {
 public:
  // Reads the .PX header and walks the tree from its root. `db` is the table's
  // header (the key fields must match). Failures name `path`.
  static StatusOr<PrimaryIndex> Read(File& file, const std::string& path, const TableHeader& db);

  // Compares the leaf entries with the table's chain: same blocks in the same
  // order (empty blocks aside), same counts, same first keys where known.
  Status CheckAgainst(const TableHeader& db, const BlockChain& chain) const;

  const IndexLeaves& leaf_entries() const { return leaves_; }
  const std::vector<uint8_t>& raw_header() const { return raw_header_; }
  uint16_t root_block() const { return root_; }
  uint8_t levels() const { return levels_; }
  uint32_t block_size() const { return block_size_; }
  uint16_t record_size() const { return record_size_; }
  uint16_t file_blocks() const { return file_blocks_; }
  uint32_t entry_count() const { return entry_count_; }
  uint8_t sync_counter() const { return raw_header_.size() > 0x2C ? raw_header_[0x2C] : 0; }

 private:
  Status Corrupt(const std::string& why) const;
  Status Walk(File& file, uint16_t block, uint8_t level, std::vector<bool>* visited,
              uint64_t* records_below);

  std::string path_;
  std::vector<uint8_t> raw_header_;
  uint16_t record_size_ = 0;
  uint16_t header_size_ = 0;
  uint32_t block_size_ = 0;
  uint16_t file_blocks_ = 0;
  uint64_t present_bytes_ = 0;  // data bytes after the header
  uint16_t root_ = 0;
  uint8_t levels_ = 0;
  uint32_t entry_count_ = 0;
  uint32_t key_length_ = 0;
  uint32_t key_ = 0;  // encryption key of the .PX itself
  IndexLeaves leaves_;
};

}  // namespace px
