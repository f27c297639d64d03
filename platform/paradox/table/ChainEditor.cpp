/*
 * Carries out inserts, replacements and removals addressed by chain index and slot. Each operation
 * loads its block through Block, edits the copy in blocks_, marks the changed blocks dirty and
 * then brings chain, header and index into line. Nothing is written to the file here: the caller
 * collects dirty() and block() for that. Pointers to blocks are held across further loads, which
 * works because a std::map does not move its elements when others are added. Reads that can fail
 * come before the relinking steps.
 */
#include "platform/paradox/table/ChainEditor.h"

#include <algorithm>

#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/Cipher.h"

namespace px {
namespace {

constexpr uint32_t kMaxBlocks = 0xFFFF;  // block numbers are 16 bits wide

}  // namespace

// Only this path sets stale_; a failed read or a block whose header does not parse returns its own
// status and leaves the flag alone.
Status ChainEditor::Corrupt(const std::string& why) {
  stale_ = true;
  return Status(
      StatusCode::kCorrupt,
      "Die Tabelle '" + path_ + "' passt nicht mehr zu ihrem Stand beim Lesen: " + why + ".");
}

StatusOr<BlockEditor*> ChainEditor::BlockByNumber(uint16_t number) {
  auto it = blocks_.find(number);
  if (it != blocks_.end()) return &it->second;
  std::vector<uint8_t> bytes(header_.block_size, 0);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(db_, header_.BlockOffset(number), bytes, &present));
  // Must come before Parse, which reads the header from these same bytes.
  if (header_.encrypted()) cipher::DecryptBlock(bytes, header_.encryption_key, number);
  auto parsed = BlockEditor::Parse(std::move(bytes), header_.record_size, number, path_);
  if (!parsed.ok()) return parsed.status();
  // Only a block that parsed is kept, so a failed load is tried again on the next call.
  return &blocks_.emplace(number, std::move(parsed.value())).first->second;
}

StatusOr<BlockEditor*> ChainEditor::Block(size_t chain_index) {
  const ChainBlock entry = chain_[chain_index];
  // Asked before BlockByNumber, which adds the block to the map. A block already there may carry
  // this post's own edits and is not compared again.
  const bool known = blocks_.count(entry.number) != 0;
  auto block = BlockByNumber(entry.number);
  if (!block.ok()) return block.status();
  if (known) return block;
  // Blocks we have not touched yet must still look as the chain says.
  const BlockEditor& loaded = **block;
  // A link of 0 marks either end of the chain.
  const uint16_t prev = chain_index > 0 ? chain_[chain_index - 1].number : 0;
  const uint16_t next = chain_index + 1 < chain_.size() ? chain_[chain_index + 1].number : 0;
  if (loaded.count() != entry.record_count || loaded.prev() != prev || loaded.next() != next) {
    return Corrupt("Block " + std::to_string(entry.number) + " wurde verändert");
  }
  if (loaded.count() > 0 && !std::ranges::equal(FirstKey(loaded), entry.first_key)) {
    return Corrupt("der erste Schlüssel von Block " + std::to_string(entry.number) +
                   " wurde verändert");
  }
  return block;
}

std::span<const uint8_t> ChainEditor::FirstKey(const BlockEditor& block) const {
  if (key_length_ == 0 || block.count() == 0) return {};
  return block.Record(0).first(key_length_);
}

void ChainEditor::Touch(size_t chain_index) {
  touched_ = true;
  // Starts at SIZE_MAX, so the first call sets it and later calls can only lower it.
  first_changed_ = std::min(first_changed_, chain_index);
}

// The block must already be in blocks_, or at() throws. An emptied block gets no index update
// here; the delete paths remove its leaf themselves.
Status ChainEditor::Sync(size_t chain_index) {
  const BlockEditor& block = blocks_.at(chain_[chain_index].number);
  chain_.SetRecords(chain_index, block.count(), FirstKey(block));
  if (index_ != nullptr && block.count() > 0) {
    return index_->SetLeaf(block.number(), FirstKey(block), block.count());
  }
  return Status::Ok();
}

// Hands out an empty block, already marked dirty. A block from the free list still carries its old
// links, so the caller has to set both of them, enter it in the chain and count it in used_blocks.
Status ChainEditor::NewBlock(uint16_t* number) {
  if (!free_blocks_.empty()) {
    *number = free_blocks_.front();
    auto block = BlockByNumber(*number);
    if (block.ok()) {
      (*block)->Clear();
    } else {
      // A free block's old contents do not matter; its header may be anything.
      blocks_.insert_or_assign(
          *number, BlockEditor::Fresh(header_.block_size, header_.record_size, *number));
    }
    // With the free list 7, 3 block 7 is handed out and the header then points to 3.
    free_blocks_.erase(free_blocks_.begin());
    header_.first_free_block = free_blocks_.empty() ? 0 : free_blocks_.front();
  } else {
    // Checked before the increment, since the new block's number is the raised count: with 12
    // blocks in the file it becomes 13.
    if (header_.file_blocks >= kMaxBlocks) {
      return Status(
          StatusCode::kUnsupported,
          "Die Tabelle '" + path_ + "' hat die größte mögliche Zahl von Blöcken erreicht.");
    }
    *number = ++header_.file_blocks;
    blocks_.insert_or_assign(*number,
                             BlockEditor::Fresh(header_.block_size, header_.record_size, *number));
  }
  touched_ = true;
  Dirty(*number);
  return Status::Ok();
}

void ChainEditor::Release(uint16_t number, uint16_t left_from) {
  BlockEditor& released = blocks_.at(number);
  released.Clear();
  // Set before the number goes into the list, or the block would link to itself. Releasing 5 into
  // the list 7, 3 gives 5, 7, 3 with 5 pointing to 7. The block's links in the chain are lost
  // here, so callers use them first.
  released.set_next(free_blocks_.empty() ? 0 : free_blocks_.front());
  released.set_prev(left_from);
  free_blocks_.insert(free_blocks_.begin(), number);
  header_.first_free_block = number;
  Dirty(number);
}

// Covers both forms of an empty table: no block at all, or a single block left without records.
Status ChainEditor::InsertIntoEmpty(std::span<const uint8_t> record) {
  BlockEditor* target = nullptr;
  if (chain_.empty()) {
    uint16_t number = 0;
    PX_RETURN_IF_ERROR(NewBlock(&number));
    target = &blocks_.at(number);
    target->set_next(0);
    target->set_prev(0);
    header_.first_block = header_.last_block = number;
    header_.used_blocks = 1;
    chain_.Append(number, 0, {});
  } else {
    auto block = Block(0);
    if (!block.ok()) return block.status();
    target = *block;
  }
  target->Insert(0, record);
  ++header_.num_records;
  Dirty(target->number());
  Touch(0);
  chain_.SetRecords(0, 1, FirstKey(*target));
  // The 0 stands where a preceding block's number would go. A leaf is added rather than set,
  // because removing the last record took the leaf away.
  if (index_ != nullptr) return index_->AddLeafAfter(0, target->number(), FirstKey(*target), 1);
  return Status::Ok();
}

Status ChainEditor::Insert(size_t chain_index, uint32_t slot, std::span<const uint8_t> record,
                           size_t* at_index, uint32_t* at_slot) {
  if (chain_.empty() || (chain_.size() == 1 && chain_[0].record_count == 0)) {
    *at_index = 0;
    *at_slot = 0;
    return InsertIntoEmpty(record);
  }
  auto loaded = Block(chain_index);
  if (!loaded.ok()) return loaded.status();
  BlockEditor& block = **loaded;
  // Counted before a split that can still fail; touched_ is set along with it, so the caller
  // learns that memory has changed even then.
  ++header_.num_records;
  touched_ = true;
  if (block.full()) return InsertBySplitting(chain_index, slot, record, block, at_index, at_slot);
  block.Insert(slot, record);
  Dirty(block.number());
  Touch(chain_index);
  *at_index = chain_index;
  *at_slot = slot;
  return Sync(chain_index);
}

namespace {

// Moves the records of `full` from `keep` on into `fresh`, which follows
// it, and puts `record` at `slot` of the two; true when it went into `fresh`
// (at slot - keep).
bool SplitWithRecord(BlockEditor& full, BlockEditor& fresh, uint32_t keep, uint32_t slot,
                     std::span<const uint8_t> record) {
  // Both branches leave `keep` records in `full`. With 10 records, keep 5 and slot 3, six move out
  // and the new one makes five again; with slot 7, five move out and the record lands at slot 2 of
  // `fresh`. Either way the result is 5 and 6.
  if (slot < keep) {
    full.MoveTailTo(keep - 1, fresh);
    full.Insert(slot, record);
    return false;
  }
  full.MoveTailTo(keep, fresh);
  fresh.Insert(slot - keep, record);
  return true;
}

}  // namespace

Status ChainEditor::InsertBySplitting(size_t chain_index, uint32_t slot,
                                      std::span<const uint8_t> record, BlockEditor& full,
                                      size_t* at_index, uint32_t* at_slot) {
  const bool last = chain_index + 1 == chain_.size();
  BlockEditor* after = nullptr;  // the block that follows, whose back link changes
  // Loaded before the chain gains its new entry, because Block compares the stored back link with
  // the chain and would otherwise expect the new number there.
  if (!last) {
    auto next = Block(chain_index + 1);
    if (!next.ok()) return next.status();
    after = *next;
  }
  uint16_t number = 0;
  PX_RETURN_IF_ERROR(NewBlock(&number));
  BlockEditor& fresh = blocks_.at(number);
  // The last block keeps all it can hold: a table filled in key order ends
  // up with full blocks, as BDE's do. Any other block is split in halves.
  const uint32_t keep = last ? full.capacity() : (full.capacity() + 1) / 2;
  // Rounding the half up keeps at least one record in `full`, even at capacity 1. In the last
  // block, an insert behind the final record moves nothing and puts the new record alone into
  // `fresh`.
  const bool into_fresh = SplitWithRecord(full, fresh, keep, slot, record);
  *at_index = into_fresh ? chain_index + 1 : chain_index;
  *at_slot = into_fresh ? slot - keep : slot;
  LinkAfter(full, fresh, after);
  chain_.InsertEmpty(chain_index + 1, number);
  ++header_.used_blocks;
  Touch(chain_index);
  PX_RETURN_IF_ERROR(Sync(chain_index));
  // Sync would not do here: it updates an existing leaf, and the one for `fresh` is only added
  // below.
  chain_.SetRecords(chain_index + 1, fresh.count(), FirstKey(fresh));
  if (index_ != nullptr) {
    return index_->AddLeafAfter(full.number(), number, FirstKey(fresh), fresh.count());
  }
  return Status::Ok();
}

void ChainEditor::LinkAfter(BlockEditor& before, BlockEditor& fresh, BlockEditor* after) {
  fresh.set_prev(before.number());
  // Takes over the old forward link before it is overwritten below.
  fresh.set_next(before.next());
  if (after != nullptr) {
    after->set_prev(fresh.number());
    Dirty(after->number());
  } else {
    header_.last_block = fresh.number();
  }
  before.set_next(fresh.number());
  Dirty(before.number());
}

Status ChainEditor::Replace(size_t chain_index, uint32_t slot, std::span<const uint8_t> record) {
  auto loaded = Block(chain_index);
  if (!loaded.ok()) return loaded.status();
  (*loaded)->Replace(slot, record);
  Dirty((*loaded)->number());
  touched_ = true;
  // The count stays the same, so chain and index only need an update when the first key may have
  // changed. Touch is not called, since no record changes its position.
  return slot == 0 ? Sync(chain_index) : Status::Ok();
}

Status ChainEditor::Remove(size_t chain_index, uint32_t slot) {
  auto loaded = Block(chain_index);
  if (!loaded.ok()) return loaded.status();
  BlockEditor* b = *loaded;
  Neighbours around;
  // Only a block about to become empty, with others in the chain, needs its neighbours.
  if (b->count() == 1 && chain_.size() > 1) {
    PX_RETURN_IF_ERROR(ReadNeighbours(chain_index, *b, &around));
  }

  b->Remove(slot);
  --header_.num_records;
  Dirty(b->number());
  Touch(chain_index);
  if (b->count() > 0) return Sync(chain_index);
  if (chain_.size() == 1) {
    // The last record of the table: the block stays, empty, as BDE leaves it.
    chain_.SetRecords(0, 0, {});
    return index_ != nullptr ? index_->RemoveLeaf(b->number()) : Status::Ok();
  }
  if (b->number() == 1) return RefillBlockOne(chain_index, *b, around);
  return Unlink(chain_index, *b, around);
}

Status ChainEditor::ReadNeighbours(size_t chain_index, const BlockEditor& emptied,
                                   Neighbours* out) {
  // Every block a delete may relink is read before anything changes, so that
  // a failed read leaves the table in memory as it was.
  if (chain_index > 0) {
    auto block = Block(chain_index - 1);
    if (!block.ok()) return block.status();
    out->before = *block;
  }
  if (chain_index + 1 < chain_.size()) {
    auto block = Block(chain_index + 1);
    if (!block.ok()) return block.status();
    out->after = *block;
  }
  if (emptied.number() == 1) {
    const bool donor_after = out->after != nullptr;
    const size_t far = donor_after ? chain_index + 2 : chain_index - 2;
    // The donor is the following block if there is one, else the preceding one. At index 1 without
    // a follower `far` wraps around, but the test on chain_index keeps it from being used.
    if (donor_after ? far < chain_.size() : chain_index >= 2) {
      auto block = Block(far);
      if (!block.ok()) return block.status();
      out->beyond = *block;
    }
  }
  return Status::Ok();
}

Status ChainEditor::RefillBlockOne(size_t chain_index, BlockEditor& block_one,
                                   const Neighbours& around) {
  // Block 1 never goes to the free list: it takes over a neighbour's
  // records and its place in the chain, and the neighbour is freed.
  const bool donor_after = around.after != nullptr;
  BlockEditor* donor = donor_after ? around.after : around.before;
  const uint16_t donor_number = donor->number();
  // Block 1 is empty at this point, so all of the donor's records fit.
  donor->MoveTailTo(0, block_one);
  size_t kept = chain_index;
  if (donor_after) {
    // In the chain 4, 1, 9, 6 the donor is 9: block 1 takes its link to 6, block 6 points back to
    // 1, and 4, 1, 6 remains.
    block_one.set_next(donor->next());
    if (around.beyond != nullptr) {
      around.beyond->set_prev(1);
      Dirty(around.beyond->number());
    } else {
      header_.last_block = 1;
    }
    Release(donor_number, 1);
    chain_.Erase(chain_index + 1);
  } else {
    block_one.set_prev(donor->prev());
    if (around.beyond != nullptr) {
      around.beyond->set_next(1);
      Dirty(around.beyond->number());
    } else {
      header_.first_block = 1;
    }
    Release(donor_number, donor->prev());
    // In the chain 4, 9, 1 the entry of block 1 goes and the donor's entry is renumbered below,
    // leaving 4, 1.
    chain_.Erase(chain_index);
    kept = chain_index - 1;
    Touch(kept);
  }
  chain_.SetNumber(kept, 1);
  chain_.SetRecords(kept, block_one.count(), FirstKey(block_one));
  --header_.used_blocks;
  if (index_ != nullptr) {
    // The emptied leaf of block 1 has to go first, or two leaves would name block 1. The donor's
    // leaf already describes the moved records and only needs the new number.
    PX_RETURN_IF_ERROR(index_->RemoveLeaf(1));
    return index_->RetargetLeaf(donor_number, 1);
  }
  return Status::Ok();
}

Status ChainEditor::Unlink(size_t chain_index, BlockEditor& emptied, const Neighbours& around) {
  // Copied because Release overwrites both links.
  const uint16_t prev = emptied.prev();
  const uint16_t next = emptied.next();
  if (around.before != nullptr) {
    around.before->set_next(next);
    Dirty(around.before->number());
  } else {
    header_.first_block = next;
  }
  if (around.after != nullptr) {
    around.after->set_prev(prev);
    Dirty(around.after->number());
  } else {
    header_.last_block = prev;
  }
  const uint16_t number = emptied.number();
  Release(number, prev);
  chain_.Erase(chain_index);
  --header_.used_blocks;
  return index_ != nullptr ? index_->RemoveLeaf(number) : Status::Ok();
}

}  // namespace px
