#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/IndexHeader.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/PrimaryIndex.h"

namespace px {

struct DataBlock;

// A keyed table's primary index (.PX) held in memory while a writer changes
// the table, and kept up to date entry by entry so that a post writes only
// the index blocks it changes.
//
// The lowest level has one entry per data block (its first key, its number,
// its record count) in chain order; each upper entry names a child index
// block, its first key and the records below it. Entries are found by the
// data block they stand for, never by comparing keys, so the index follows
// the table's order whatever its collation.
//
// Blocks are split as data blocks are: the last block of a level gives only
// its overflow to a new block (tables grow at their end), any other is split
// half and half. A new block comes from the .PX free list or the end of the
// file and is linked into the index chain right after the block it came
// from; a new root right after the old root. Emptied blocks go to the free
// list, and a root left with one child hands the root over to it. No entry
// counts more than 32767 records (the flipped 16-bit number could not say
// more): a block below one that would is split by its records.
class IndexTree {
 public:
  // Reads and checks the whole tree, its chain and its free list. Anything
  // unexpected (a count or key that does not match what lies below, a block
  // outside the tree in the chain, an entry for an empty data block) is
  // kCorrupt or kUnsupported naming `path`: we change only indexes whose
  // structure we fully understand.
  static StatusOr<IndexTree> Load(File& file, const std::string& path, const TableHeader& db);

  uint8_t levels() const { return levels_; }
  uint16_t root() const { return root_; }
  uint32_t entry_count() const { return entries_; }
  uint16_t file_blocks() const { return file_blocks_; }
  uint32_t block_size() const { return header_.block_size; }
  uint64_t BlockOffset(uint16_t number) const { return header_.BlockOffset(number); }
  // The lowest level in key order, for checks.
  IndexLeaves Leaves() const;

  // Changes on the lowest level, named by data block numbers.
  Status SetLeaf(uint16_t data_block, std::span<const uint8_t> first_key, uint32_t count);
  // Adds the entry for `data_block` right after that of `previous` (0: in
  // front of all).
  Status AddLeafAfter(uint16_t previous, uint16_t data_block, std::span<const uint8_t> first_key,
                      uint32_t count);
  Status RemoveLeaf(uint16_t data_block);
  // The entry of `from` now stands for `to` (block 1 took over a neighbour's
  // records).
  Status RetargetLeaf(uint16_t from, uint16_t to);

  // Index blocks changed since the last commit, and their new images
  // (encrypted when the index is), built on the old bytes read from `file`.
  const std::set<uint16_t>& dirty() const { return dirty_; }
  Status EncodeBlock(File& file, uint16_t number, std::vector<uint8_t>* image) const;
  // The .PX header with the current counts, root and free list; `counter` is
  // its new sync counter.
  std::vector<uint8_t> EncodeHeader(uint8_t counter) const;
  // The header as last read or committed.
  const IndexHeader& header() const { return header_; }
  const std::vector<uint8_t>& raw_header() const { return header_.raw; }
  uint8_t sync_counter() const { return header_.sync_counter; }
  // The post that wrote the dirty blocks and `header` is durable.
  void Committed(std::span<const uint8_t> header) {
    header_ = IndexHeader::Decode(header);
    dirty_.clear();
  }

 private:
  struct Entry {
    std::vector<uint8_t> key;
    uint16_t child = 0;
    uint64_t count = 0;  // records below; the root's total may exceed 16 bits
  };
  struct Node {
    bool used = false;
    uint8_t level = 0;  // 1: entries name data blocks
    uint16_t parent = 0;
    uint16_t prev = 0;  // chain neighbours; a free block keeps the block it left
    uint16_t next = 0;
    std::vector<Entry> entries;
  };

  Status Corrupt(const std::string& why) const;
  // The parts of Load: the header and the counts it gives, the root block
  // of an index without levels or the tree from its root, the chain against
  // the tree, and the free list. `visited` marks the blocks met so far.
  Status ReadHeader(File& file, const TableHeader& db);
  Status ReadEmptyRoot(File& file, std::vector<bool>* visited);
  Status ReadTree(File& file, std::vector<bool>* visited);
  Status CheckChain() const;
  Status ReadFreeList(File& file, std::vector<bool>* visited);
  Status Walk(File& file, uint16_t block, uint8_t level, uint16_t parent,
              std::vector<bool>* visited, uint64_t* records, std::vector<uint8_t>* first_key);
  // The parts of Walk: one block of the tree read and checked, one of its
  // entries taken apart, and what an entry of the lowest level or of an upper
  // one must agree with.
  Status ReadTreeBlock(File& file, uint16_t block, std::vector<bool>* visited,
                       std::vector<uint8_t>* bytes, DataBlock* parsed);
  Status DecodeEntry(const std::vector<uint8_t>& bytes, uint16_t block, uint32_t index,
                     Entry* entry, uint16_t* stored_count) const;
  Status TakeLeafEntry(uint16_t block, uint16_t stored_count, Entry* entry);
  Status WalkBelowEntry(File& file, uint16_t block, uint8_t level, uint16_t stored_count,
                        std::vector<bool>* visited, Entry* entry);
  Status ReadBlock(File& file, uint16_t number, std::vector<uint8_t>* bytes) const;

  uint32_t capacity() const { return (header_.block_size - 6) / header_.record_size; }
  size_t IndexIn(uint16_t parent, uint16_t child) const;
  bool Rightmost(uint16_t node) const;
  Status Allocate(uint16_t* number);
  void Free(uint16_t node);
  void LinkAfter(uint16_t after, uint16_t node);
  void Unlink(uint16_t node);
  void AddCount(uint16_t node, int64_t delta);
  void PropagateKey(uint16_t node);
  Status InsertEntry(uint16_t node, size_t index, Entry entry, bool add_count);
  void RemoveEntry(uint16_t node, size_t index, bool subtract_count);
  Status Split(uint16_t node);
  Status SplitAt(uint16_t node, size_t keep);
  Status FixCounts();
  void CollapseRoot();
  Status LeafSlot(uint16_t data_block, uint16_t* node, size_t* index) const;
  void CollectLeaves(uint16_t node, IndexLeaves* out) const;

  std::string path_;
  IndexHeader header_;
  uint32_t key_length_ = 0;
  bool max_blocks_follow_ = true;  // max_blocks kept equal to the block count

  uint16_t root_ = 0;
  uint8_t levels_ = 0;
  uint32_t entries_ = 0;
  uint16_t file_blocks_ = 0;
  uint16_t used_blocks_ = 0;
  uint16_t first_ = 0;
  uint16_t last_ = 0;
  std::vector<uint16_t> free_;  // in list order

  std::vector<Node> nodes_;        // by block number; [0] unused
  std::vector<uint16_t> leaf_of_;  // data block number -> lowest-level index block
  std::set<uint16_t> dirty_;
};

}  // namespace px
