#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/BlockChain.h"
#include "platform/paradox/table/BlockEditor.h"
#include "platform/paradox/table/IndexTree.h"
#include "platform/paradox/table/PrimaryIndex.h"

namespace px {

// The data side of one post: changes records in the blocks of a table's
// chain and keeps the chain, the free list, the header counts and (for a
// keyed table) the primary index in step with them. It works on the open
// table's own structures; the blocks it reads stay in memory until the post
// is written, so a post that touches a block twice reads it once.
//
// The rules are BDE's (docs/write-side.md): a record goes in at its slot and
// the later ones move down; a full block that is the last of the chain gives
// only its overflow to a new block, any other full block is split half and
// half; the new block comes from the free list or the end of the file and is
// linked right after the full one. A block emptied by a delete goes to the
// free list, except block 1, which instead takes over the records (and the
// place in the chain) of a neighbour, and except the last block of a table,
// which stays as an empty block.
class ChainEditor {
 public:
  ChainEditor(File& db, const std::string& path, TableHeader& header, BlockChain& chain,
              std::vector<uint16_t>& free_blocks, size_t key_length, IndexTree* index)
      : db_(db),
        path_(path),
        header_(header),
        chain_(chain),
        free_blocks_(free_blocks),
        key_length_(key_length),
        index_(index) {}

  // The block at `chain_index`, read on first use. Its header and first key
  // must be what the chain in memory says; otherwise another program has
  // changed the table behind our back and stale() turns true.
  StatusOr<BlockEditor*> Block(size_t chain_index);
  bool stale() const { return stale_; }

  // Puts `record` at `slot` of the block at `chain_index` (any slot of an
  // empty table's single block, or of an empty chain) and says where it
  // ended up after a split.
  Status Insert(size_t chain_index, uint32_t slot, std::span<const uint8_t> record,
                size_t* at_index, uint32_t* at_slot);
  Status Replace(size_t chain_index, uint32_t slot, std::span<const uint8_t> record);
  Status Remove(size_t chain_index, uint32_t slot);

  // Whether the table's structures in memory have been changed.
  bool touched() const { return touched_; }
  // The lowest chain index whose position in record order may have moved.
  size_t first_changed() const { return first_changed_; }
  // Blocks to write, by number, with their new contents.
  const std::set<uint16_t>& dirty() const { return dirty_; }
  const BlockEditor& block(uint16_t number) const { return blocks_.at(number); }

 private:
  Status Corrupt(const std::string& why);
  StatusOr<BlockEditor*> BlockByNumber(uint16_t number);
  Status NewBlock(uint16_t* number);
  void Release(uint16_t number, uint16_t left_from);
  // Copies count and first key of the block at `chain_index` into the chain
  // and, when it holds records, into the index entry of its block.
  Status Sync(size_t chain_index);
  void Touch(size_t chain_index);
  void Dirty(uint16_t number) { dirty_.insert(number); }
  // Empty for a block without records and in a table without key.
  std::span<const uint8_t> FirstKey(const BlockEditor& block) const;
  Status InsertIntoEmpty(std::span<const uint8_t> record);
  // An insert into the full block at `chain_index`: a new block is linked
  // right after it and takes part of its records.
  Status InsertBySplitting(size_t chain_index, uint32_t slot, std::span<const uint8_t> record,
                           BlockEditor& full, size_t* at_index, uint32_t* at_slot);
  // Links `fresh` into the chain between `before` and `after` (null: at its
  // end).
  void LinkAfter(BlockEditor& before, BlockEditor& fresh, BlockEditor* after);

  // The blocks a delete that empties a block relinks: its neighbours in the
  // chain and, when block 1 empties, the donor's other neighbour.
  struct Neighbours {
    BlockEditor* before = nullptr;
    BlockEditor* after = nullptr;
    BlockEditor* beyond = nullptr;
  };
  Status ReadNeighbours(size_t chain_index, const BlockEditor& emptied, Neighbours* out);
  // Block 1, emptied, takes over the records and the place of a neighbour.
  Status RefillBlockOne(size_t chain_index, BlockEditor& block_one, const Neighbours& around);
  // Takes any other emptied block out of the chain and frees it.
  Status Unlink(size_t chain_index, BlockEditor& emptied, const Neighbours& around);

  File& db_;
  const std::string& path_;
  TableHeader& header_;
  BlockChain& chain_;
  std::vector<uint16_t>& free_blocks_;
  size_t key_length_;
  IndexTree* index_;

  std::map<uint16_t, BlockEditor> blocks_;
  std::set<uint16_t> dirty_;
  bool stale_ = false;
  bool touched_ = false;
  size_t first_changed_ = SIZE_MAX;
};

}  // namespace px
