/*
 * Reads a .PX file by descending from the root block and gathers the lowest level's entries in key
 * order, one per indexed data block. Read validates the header before Walk relies on its numbers,
 * and Walk checks each upper entry's count against the records found below it. CheckAgainst then
 * compares the gathered entries with the table's block chain, which the caller must have read
 * already. The index is only read here, never changed.
 */
#include "platform/paradox/table/PrimaryIndex.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DataBlock.h"

namespace px {

// The reason is set into a sentence that supplies the final full stop, so `why` must come without
// one.
Status PrimaryIndex::Corrupt(const std::string& why) const {
  return Status(StatusCode::kCorrupt,
                "Der Primärindex '" + path_ + "' ist beschädigt: " + why + ".");
}

StatusOr<PrimaryIndex> PrimaryIndex::Read(File& file, const std::string& path,
                                          const TableHeader& db) {
  PrimaryIndex index;
  index.path_ = path;
  auto size = file.Size();
  if (!size.ok()) return size.status();
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(IndexHeader::ReadBytes(file, size.value(), &bytes));
  index.header_ = IndexHeader::Decode(bytes);
  const IndexHeader& h = index.header_;
  PX_RETURN_IF_ERROR(h.Validate(db, size.value(), path));
  PX_RETURN_IF_ERROR(h.ValidateTree(size.value(), path));
  // An entry is the key followed by a fixed tail, so the key is what remains of the record size.
  index.key_length_ = h.record_size - IndexHeader::kEntryTail;
  index.present_bytes_ = size.value() - h.header_size;
  index.leaves_ = IndexLeaves(index.key_length_);
  if (h.levels == 0) return index;  // an empty table's index has no tree
  // The header's count takes in the upper levels too, and the file bounds it
  // whatever the header says.
  index.leaves_.Reserve(std::min<uint64_t>(h.entry_count, index.present_bytes_ / h.record_size));
  // One more than the block count, because blocks are numbered from 1 and slot 0 stays unused.
  std::vector<bool> visited(size_t{h.file_blocks} + 1, false);
  uint64_t records = 0;
  PX_RETURN_IF_ERROR(index.Walk(file, h.root_block, h.levels, &visited, &records));
  return index;
}

// Goes depth first, which appends the leaf entries in key order. The level falls by one with each
// step down and decides alone whether an entry names an index block or a data block. `visited` is
// shared by the whole walk, so a block reached from two parents, or from below itself, is refused.
Status PrimaryIndex::Walk(File& file, uint16_t block, uint8_t level, std::vector<bool>* visited,
                          uint64_t* records_below) {
  if (block < 1 || block > header_.file_blocks) {
    return Corrupt("Verweis auf Block " + std::to_string(block) + " außerhalb der Datei");
  }
  if ((*visited)[block]) return Corrupt("Block " + std::to_string(block) + " kommt zweimal vor");
  (*visited)[block] = true;

  const uint32_t block_size = header_.block_size;
  const uint16_t record_size = header_.record_size;
  std::vector<uint8_t> bytes(block_size);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, header_.BlockOffset(block), bytes, &present));
  // Decryption depends on the block's number as well as the key, so it must come before parsing
  // and use the number the block was read by.
  if (header_.encryption_key != 0) cipher::DecryptBlock(bytes, header_.encryption_key, block);
  auto parsed = DataBlock::Parse(bytes, record_size, block_size, present, block, path_);
  if (!parsed.ok()) return parsed.status();

  *records_below = 0;
  for (uint32_t i = 0; i < parsed->record_count; ++i) {
    const uint8_t* entry = bytes.data() + DataBlock::kHeaderSize + size_t{i} * record_size;
    const uint8_t* tail = entry + key_length_;
    const uint16_t child = DecodeIndexNumber(tail);
    const uint16_t count = DecodeIndexNumber(tail + 2);
    if (child == 0) {
      return Corrupt("ungültiger Eintrag in Block " + std::to_string(block));
    }
    // On the lowest level the child is a data block, so it is not looked up in this file;
    // CheckAgainst compares it with the chain later.
    if (level == 1) {
      leaves_.Append({entry, tail}, child, count);
    } else {
      uint64_t below = 0;
      PX_RETURN_IF_ERROR(Walk(file, child, static_cast<uint8_t>(level - 1), visited, &below));
      // The sum is kept in 64 bits and compared with the 16-bit count of the entry, so a total too
      // large for the entry shows up as a mismatch instead of wrapping.
      if (below != count) {
        return Corrupt("Block " + std::to_string(block) + " zählt " + std::to_string(count) +
                       " Datensätze, darunter liegen " + std::to_string(below));
      }
    }
    *records_below += count;
  }
  return Status::Ok();
}

// Walks the chain and the leaf entries side by side. With chain blocks 3 (10 records), 5 (none)
// and 7 (4 records), the entries 3 and 7 match, with or without an entry for 5 between them.
Status PrimaryIndex::CheckAgainst(const TableHeader& db, const BlockChain& chain) const {
  uint64_t indexed = 0;
  for (const IndexLeafEntry& leaf : leaves_) indexed += leaf.record_count;
  if (indexed != db.num_records) {
    return Corrupt("der Index zählt " + std::to_string(indexed) + " Datensätze, die Tabelle " +
                   std::to_string(db.num_records));
  }
  // Empty data blocks may or may not have an entry; every other block must
  // appear once, in chain order, with its count and first key.
  size_t next = 0;
  const auto skip_empty = [&] {
    while (next < leaves_.size() && leaves_[next].record_count == 0) ++next;
  };
  for (const ChainBlock& block : chain) {
    skip_empty();
    if (block.record_count == 0) continue;
    if (next == leaves_.size() || leaves_[next].data_block != block.number) {
      return Corrupt("die Blöcke des Index folgen nicht der Blockkette der Tabelle (Block " +
                     std::to_string(block.number) + ")");
    }
    const IndexLeafEntry leaf = leaves_[next];
    if (leaf.record_count != block.record_count) {
      return Corrupt("Block " + std::to_string(block.number) + " hat " +
                     std::to_string(block.record_count) + " Datensätze, der Index nennt " +
                     std::to_string(leaf.record_count));
    }
    // An empty key in the chain means the first key is not known there, so only block number and
    // count are compared.
    if (!block.first_key.empty() && !std::ranges::equal(block.first_key, leaf.key)) {
      return Corrupt("der Schlüssel zu Block " + std::to_string(block.number) +
                     " ist nicht der seines ersten Datensatzes");
    }
    ++next;
  }
  // Entries for empty blocks may also trail the last matched one; what is left after them has no
  // block in the chain.
  skip_empty();
  if (next != leaves_.size()) return Corrupt("der Index nennt mehr Blöcke als die Tabelle");
  return Status::Ok();
}

}  // namespace px
