#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/IndexHeader.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/BlockChain.h"
#include "platform/paradox/table/IndexLeaves.h"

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
  const IndexHeader& header() const { return header_; }
  const std::vector<uint8_t>& raw_header() const { return header_.raw; }
  uint16_t root_block() const { return header_.root_block; }
  uint8_t levels() const { return header_.levels; }
  uint32_t block_size() const { return header_.block_size; }
  uint16_t record_size() const { return header_.record_size; }
  uint16_t file_blocks() const { return header_.file_blocks; }
  uint32_t entry_count() const { return header_.entry_count; }
  uint8_t sync_counter() const { return header_.sync_counter; }

 private:
  Status Corrupt(const std::string& why) const;
  Status Walk(File& file, uint16_t block, uint8_t level, std::vector<bool>* visited,
              uint64_t* records_below);

  std::string path_;
  IndexHeader header_;
  uint64_t present_bytes_ = 0;  // data bytes after the header
  uint32_t key_length_ = 0;
  IndexLeaves leaves_;
};

}  // namespace px
