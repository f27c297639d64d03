#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/Env.h"
#include "platform/paradox/TableHeader.h"

namespace px {

// One block of a table's chain as the open table knows it.
struct ChainBlock {
  uint16_t number = 0;
  uint32_t record_count = 0;
  std::vector<uint8_t> first_key;  // key bytes of the first record (keyed tables)
};

// One entry of the lowest index level: the data block it stands for.
struct IndexLeafEntry {
  std::vector<uint8_t> key;  // the block's first key, as stored
  uint16_t data_block = 0;
  uint32_t record_count = 0;
};

// A keyed table's primary index (.PX): a tree of blocks whose entries are a
// key and three flipped 16-bit numbers (child block, records below, 0).
class PrimaryIndex {
 public:
  // Reads the .PX header and walks the tree from its root. `db` is the table's
  // header (the key fields must match). Failures name `path`.
  static StatusOr<PrimaryIndex> Read(File& file, const std::string& path, const TableHeader& db);

  // Compares the leaf entries with the table's chain: same blocks in the same
  // order (empty blocks aside), same counts, same first keys where known.
  Status CheckAgainst(const TableHeader& db, const std::vector<ChainBlock>& chain) const;

  const std::vector<IndexLeafEntry>& leaf_entries() const { return leaves_; }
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
  std::vector<IndexLeafEntry> leaves_;
};

}  // namespace px
