/*
 * Loads a table's primary index into leaves_, a flat list of keys with their data blocks and
 * record counts, and checks its structure on the way. Read validates the header first, because
 * Walk relies on its sizes and block count while it descends from the root. CheckAgainst needs a
 * completed Read and compares the leaves with the table's header and block chain. Damage found by
 * these checks comes back as a kCorrupt status that names the file.
 */
#include "platform/paradox/PrimaryIndex.h"

#include <algorithm>

#include "platform/paradox/ByteCoding.h"
#include "platform/paradox/Cipher.h"
#include "platform/paradox/DataBlock.h"
#include "platform/paradox/FileReading.h"

namespace px {
namespace {

constexpr size_t kFixedHeader = 0x58;
constexpr uint8_t kPrimaryIndexType = 1;
constexpr size_t kEntryTail = 6;    // block, count, 0: three flipped shorts
constexpr uint8_t kMaxLevels = 16;  // 2 levels index 43 000 records; 16 is absurd already

}  // namespace

Status PrimaryIndex::Corrupt(const std::string& why) const {
  return Status(StatusCode::kCorrupt,
                "Der Primärindex '" + path_ + "' ist beschädigt: " + why + ".");
}

StatusOr<PrimaryIndex> PrimaryIndex::Read(File& file, const std::string& path,
                                          const TableHeader& db) {
  PrimaryIndex index;
  // Set before the first check, because Corrupt puts the path into its text.
  index.path_ = path;
  auto size = file.Size();
  if (!size.ok()) return size.status();
  std::vector<uint8_t> fixed(kFixedHeader);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, 0, fixed, &present));
  if (present < kFixedHeader) return index.Corrupt("die Datei ist kürzer als ein Indexkopf");
  if (fixed[0x04] != kPrimaryIndexType) return index.Corrupt("die Datei ist kein Primärindex");
  index.record_size_ = LoadLe16(fixed.data());
  index.header_size_ = LoadLe16(fixed.data() + 0x02);
  const uint8_t block_kib = fixed[0x05];
  index.file_blocks_ = LoadLe16(fixed.data() + 0x0C);
  index.root_ = LoadLe16(fixed.data() + 0x1E);
  index.levels_ = fixed[0x20];
  index.entry_count_ = LoadLe32(fixed.data() + 0x06);
  index.key_ = LoadLe32(fixed.data() + 0x25);
  const uint16_t key_fields = LoadLe16(fixed.data() + 0x21);

  // Keeps block_size_ between 1024 and 32768, so the divisions by it further down cannot meet a
  // zero.
  if (block_kib < 1 || block_kib > 32) return index.Corrupt("ungültige Blockgröße");
  index.block_size_ = block_kib * 1024u;
  if (key_fields != db.key_field_count) {
    return index.Corrupt("der Index hat " + std::to_string(key_fields) +
                         " Schlüsselfelder, die Tabelle " + std::to_string(db.key_field_count));
  }
  // The fixed part is followed by two bytes per key field, so two key fields need at least 88 + 4
  // = 92 bytes. The lower bound keeps the loop below inside raw_header_, the upper one keeps the
  // subtraction for present_bytes_ from wrapping.
  if (index.header_size_ < kFixedHeader + 2 * size_t{key_fields} ||
      index.header_size_ > size.value()) {
    return index.Corrupt("ungültige Kopfgröße");
  }
  index.raw_header_.resize(index.header_size_);
  PX_RETURN_IF_ERROR(ReadPadded(file, 0, index.raw_header_, &present));
  for (size_t i = 0; i < key_fields; ++i) {
    const FieldDescriptor& f = db.fields[i];
    const uint8_t code = index.raw_header_[kFixedHeader + 2 * i];
    const uint8_t size_byte = index.raw_header_[kFixedHeader + 2 * i + 1];
    if (code != static_cast<uint8_t>(f.type) || size_byte != f.size_byte) {
      return index.Corrupt("Schlüsselfeld " + std::to_string(i + 1) + " weicht von der Tabelle ab");
    }
    index.key_length_ += f.length;
  }
  // An entry is the key followed by its tail: key fields of 4 and 10 bytes make entries of 14 + 6
  // = 20 bytes.
  if (index.record_size_ != index.key_length_ + kEntryTail) {
    return index.Corrupt("Eintragslänge " + std::to_string(index.record_size_) +
                         " passt nicht zu den Schlüsselfeldern");
  }
  if (index.record_size_ > index.block_size_ - DataBlock::kHeaderSize) {
    return index.Corrupt("Eintragslänge größer als ein Block");
  }
  index.present_bytes_ = size.value() - index.header_size_;
  // Rounds up, so a last block that is cut short still counts: 5000 bytes in blocks of 2048 make
  // 3.
  const uint64_t present_blocks =
      (index.present_bytes_ + index.block_size_ - 1) / index.block_size_;
  if (index.file_blocks_ > present_blocks) {
    return index.Corrupt("der Kopf nennt " + std::to_string(index.file_blocks_) +
                         " Blöcke, die Datei enthält nur " + std::to_string(present_blocks));
  }
  index.leaves_ = IndexLeaves(index.key_length_);
  if (index.levels_ == 0) return index;  // an empty table's index has no tree
  // Walk calls itself once per level, so this also limits the depth of its recursion.
  if (index.levels_ > kMaxLevels) return index.Corrupt("unplausible Zahl von Indexebenen");
  // The header's count takes in the upper levels too, and the file bounds it
  // whatever the header says.
  index.leaves_.Reserve(
      std::min<uint64_t>(index.entry_count_, index.present_bytes_ / index.record_size_));
  // Indexed by block number; blocks count from 1, so slot 0 stays unused.
  std::vector<bool> visited(size_t{index.file_blocks_} + 1, false);
  // No entry stands above the root to compare this total with; CheckAgainst sets the sum of the
  // leaves against the table instead.
  uint64_t records = 0;
  PX_RETURN_IF_ERROR(index.Walk(file, index.root_, index.levels_, &visited, &records));
  return index;
}

// Visits a block's entries in stored order, each subtree before the next entry, so leaves_ keeps
// the order of the tree. Entries at level 1 point to data blocks, those above to index blocks one
// level down. The counts are summed into `records_below` for the caller to compare: an entry that
// says 30 passes over a child with 12 and 18, but not over one with 12 and 17.
Status PrimaryIndex::Walk(File& file, uint16_t block, uint8_t level, std::vector<bool>* visited,
                          uint64_t* records_below) {
  if (block < 1 || block > file_blocks_) {
    return Corrupt("Verweis auf Block " + std::to_string(block) + " außerhalb der Datei");
  }
  // Stops references that form a circle and limits the whole walk to file_blocks_ blocks.
  if ((*visited)[block]) return Corrupt("Block " + std::to_string(block) + " kommt zweimal vor");
  (*visited)[block] = true;

  // With a header of 2048 bytes and blocks of 4096, block 3 starts at 2048 + 2 * 4096 = 10240.
  const uint64_t offset = header_size_ + uint64_t{block - 1u} * block_size_;
  std::vector<uint8_t> bytes(block_size_);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, offset, bytes, &present));
  // A key of zero means that the blocks are stored plain. Decryption also takes the block's number
  // and must come before Parse reads the block header.
  if (key_ != 0) cipher::DecryptBlock(bytes, key_, block);
  auto parsed = DataBlock::Parse(bytes, record_size_, block_size_, present, block, path_);
  if (!parsed.ok()) return parsed.status();

  *records_below = 0;
  for (uint32_t i = 0; i < parsed->record_count; ++i) {
    const uint8_t* entry = bytes.data() + DataBlock::kHeaderSize + size_t{i} * record_size_;
    const uint8_t* tail = entry + key_length_;
    const int64_t child = DecodeIndexNumber(tail);
    const int64_t count = DecodeIndexNumber(tail + 2);
    // Checked before the casts below narrow both numbers.
    if (child < 1 || child > 0xFFFF || count < 0) {
      return Corrupt("ungültiger Eintrag in Block " + std::to_string(block));
    }
    if (level == 1) {
      leaves_.Append({entry, tail}, static_cast<uint16_t>(child), static_cast<uint32_t>(count));
    } else {
      uint64_t below = 0;
      PX_RETURN_IF_ERROR(Walk(file, static_cast<uint16_t>(child), static_cast<uint8_t>(level - 1),
                              visited, &below));
      if (below != static_cast<uint64_t>(count)) {
        return Corrupt("Block " + std::to_string(block) + " zählt " + std::to_string(count) +
                       " Datensätze, darunter liegen " + std::to_string(below));
      }
    }
    *records_below += static_cast<uint64_t>(count);
  }
  return Status::Ok();
}

// Steps through the chain and the leaves together. Chain blocks 1, 4 and 2 with 10, 0 and 5
// records match leaves for 1 and 2 with 10 and 5; leaves in the order 2, 1 fail at block 1.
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
    // A chain block that carries no first key is compared by number and count only.
    if (!block.first_key.empty() && !std::ranges::equal(block.first_key, leaf.key)) {
      return Corrupt("der Schlüssel zu Block " + std::to_string(block.number) +
                     " ist nicht der seines ersten Datensatzes");
    }
    ++next;
  }
  // Passes over trailing empty entries, so that only a leaf with records counts as surplus.
  skip_empty();
  if (next != leaves_.size()) return Corrupt("der Index nennt mehr Blöcke als die Tabelle");
  return Status::Ok();
}

}  // namespace px
