/*
 * Holds a table's primary index in memory while it is changed. Load reads the header, the tree,
 * the block chain and the free list into nodes_, indexed by block number, and refuses an index
 * whose parts disagree. The edits find an entry through leaf_of_, which maps a data block to the
 * index block naming it, then carry counts and first keys up towards the root. Changed blocks are
 * noted in dirty_, and EncodeBlock and EncodeHeader turn the state into bytes for the caller. A
 * failed edit is not rolled back.
 */
#include "platform/paradox/table/IndexTree.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DamageRules.h"
#include "platform/paradox/format/DataBlock.h"

namespace px {
namespace {

constexpr uint8_t kMaxLevels = IndexHeader::kMaxLevels;
constexpr uint32_t kMaxBlock = 0xFFFF;
// Counts are flipped signed 16-bit numbers. What BDE stores above 32767 is
// unknown, and our reader refuses it, so no entry may count more: a block
// that would is split by its records (as IndexBuilder keeps them too).
constexpr uint64_t kMaxCount = 32767;
// Count splits one change may need; far more than any real change does.
constexpr int kMaxCountSplits = 4096;

// The three numbers of an entry are 16-bit values stored big-endian with the
// top bit inverted. Block numbers above 32767 exist in large tables, so they
// are read as unsigned.
uint16_t LoadNumber(const uint8_t* bytes) {
  return DecodeIndexNumber(bytes);
}

void StoreNumber(uint8_t* bytes, uint64_t value) {
  // 5 is stored as 80 05 and 40000 (hex 9C40) as 1C 40. The cast keeps the low 16 bits, so a
  // larger count is stored modulo 65536, the form WalkBelowEntry compares with.
  const uint16_t raw = static_cast<uint16_t>(value) ^ 0x8000;
  bytes[0] = static_cast<uint8_t>(raw >> 8);
  bytes[1] = static_cast<uint8_t>(raw);
}

}  // namespace

Status IndexTree::Corrupt(const std::string& why) const {
  return Status(StatusCode::kCorrupt,
                "Der Primärindex '" + path_ + "' kann nicht fortgeschrieben werden: " + why + ".");
}

Status IndexTree::ReadBlock(File& file, uint16_t number, std::vector<uint8_t>* bytes) const {
  bytes->assign(header_.block_size, 0);
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(file, BlockOffset(number), *bytes, &present));
  if (header_.encryption_key != 0) cipher::DecryptBlock(*bytes, header_.encryption_key, number);
  return Status::Ok();
}

StatusOr<IndexTree> IndexTree::Load(File& file, const std::string& path, const TableHeader& db) {
  IndexTree tree;
  tree.path_ = path;
  PX_RETURN_IF_ERROR(tree.ReadHeader(file, db));
  tree.nodes_.resize(size_t{tree.file_blocks_} + 1);
  tree.leaf_of_.assign(kMaxBlock + 1, 0);

  // Shared by the tree walk and the free list, so a block that is in the tree and also listed as
  // free is refused.
  std::vector<bool> visited(size_t{tree.file_blocks_} + 1, false);
  if (tree.levels_ == 0) {
    PX_RETURN_IF_ERROR(tree.ReadEmptyRoot(file, &visited));
  } else {
    PX_RETURN_IF_ERROR(tree.ReadTree(file, &visited));
  }
  PX_RETURN_IF_ERROR(tree.CheckChain());
  PX_RETURN_IF_ERROR(tree.ReadFreeList(file, &visited));
  return tree;
}

Status IndexTree::ReadHeader(File& file, const TableHeader& db) {
  auto size = file.Size();
  if (!size.ok()) return size.status();
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(IndexHeader::ReadBytes(file, size.value(), &bytes));
  header_ = IndexHeader::Decode(bytes);
  PX_RETURN_IF_ERROR(header_.Validate(db, size.value(), path_));
  key_length_ = header_.record_size - IndexHeader::kEntryTail;
  if (capacity() < 2) {
    return Status(
        StatusCode::kUnsupported,
        "Der Primärindex '" + path_ + "' hat Blöcke, die weniger als zwei Einträge fassen.");
  }
  if (header_.modified_flags1 != 0 || header_.modified_flags2 != 0) {
    return Status(StatusCode::kUnsupported,
                  "Der Primärindex '" + path_ + "' ist als neu aufzubauen markiert.");
  }
  PX_RETURN_IF_ERROR(header_.ValidateTree(size.value(), path_));
  entries_ = header_.entry_count;
  used_blocks_ = header_.used_blocks;
  file_blocks_ = header_.file_blocks;
  first_ = header_.first_block;
  last_ = header_.last_block;
  root_ = header_.root_block;
  levels_ = header_.levels;
  // Remembered so that EncodeHeader moves max_blocks along with the file only where the two agreed
  // to begin with.
  max_blocks_follow_ = header_.max_blocks == header_.file_blocks;
  const uint16_t first_free = header_.first_free_block;
  if (used_blocks_ > file_blocks_ || first_ > file_blocks_ || last_ > file_blocks_ ||
      first_free > file_blocks_) {
    return Corrupt("Blocknummern im Kopf liegen außerhalb der Datei");
  }
  return Status::Ok();
}

Status IndexTree::ReadEmptyRoot(File& file, std::vector<bool>* visited) {
  // An emptied table keeps one empty block as its root; a never-used one
  // has no block at all.
  if (entries_ != 0 || used_blocks_ > 1) {
    return Corrupt("ein Index ohne Ebenen hat Einträge oder Blöcke");
  }
  if (used_blocks_ == 1) {
    if (first_ == 0 || first_ != last_) {
      return Corrupt("die Blockkette passt nicht zur Blockanzahl");
    }
    std::vector<uint8_t> bytes;
    PX_RETURN_IF_ERROR(ReadBlock(file, first_, &bytes));
    auto block = DataBlock::Parse(bytes, header_.record_size, header_.block_size,
                                  header_.block_size, first_, path_);
    if (!block.ok()) return block.status();
    if (block->record_count != 0) return Corrupt("ein Index ohne Ebenen hat Einträge");
    // Marked as used so that CheckChain accepts the block; AddLeafAfter later fills it again
    // instead of allocating another.
    Node& node = nodes_[first_];
    node.used = true;
    node.level = 1;
    node.prev = block->prev;
    node.next = block->next;
    root_ = first_;
    (*visited)[first_] = true;
  }
  return Status::Ok();
}

Status IndexTree::ReadTree(File& file, std::vector<bool>* visited) {
  uint64_t records = 0;
  std::vector<uint8_t> first_key;
  PX_RETURN_IF_ERROR(Walk(file, root_, levels_, 0, visited, &records, &first_key));
  uint64_t entries = 0;
  // The header counts the entries of all levels: two lowest-level blocks with 10 entries between
  // them and a root with 2 make 12.
  for (const Node& node : nodes_) entries += node.entries.size();
  if (entries != entries_) {
    return Corrupt("der Kopf nennt " + NumberText(entries_) + " Einträge, der Baum hat " +
                   NumberText(entries));
  }
  return Status::Ok();
}

// The chain must hold exactly the blocks of the tree.
Status IndexTree::CheckChain() const {
  uint16_t previous = 0;
  size_t length = 0;
  std::vector<bool> chained(size_t{file_blocks_} + 1, false);
  for (uint16_t block = first_; block != 0; block = nodes_[block].next) {
    // The range test comes first because the other two index with block. chained stops a looped
    // chain, which would otherwise not reach 0.
    if (block > file_blocks_ || !nodes_[block].used || chained[block]) {
      return Status(StatusCode::kUnsupported,
                    "Die Blockkette des Primärindex '" + path_ +
                        "' enthält Blöcke außerhalb des Indexbaums (Block " + NumberText(block) +
                        ").");
    }
    if (nodes_[block].prev != previous) {
      return Corrupt("Block " + NumberText(block) + " nennt den falschen Vorgänger");
    }
    chained[block] = true;
    previous = block;
    ++length;
  }
  if (previous != last_ || length != used_blocks_) {
    return Corrupt("die Blockkette passt nicht zum Kopf");
  }
  for (size_t block = 1; block < nodes_.size(); ++block) {
    if (nodes_[block].used && !chained[block]) {
      return Corrupt("Block " + NumberText(block) + " des Baums fehlt in der Blockkette");
    }
  }
  return Status::Ok();
}

Status IndexTree::ReadFreeList(File& file, std::vector<bool>* visited) {
  std::vector<uint8_t> bytes;
  // A free block starts with two little-endian numbers: the next free block and the block it was
  // unlinked from. The second is kept in the node because EncodeBlock writes it back. visited
  // turns a looped list into an error.
  for (uint16_t block = header_.first_free_block; block != 0;) {
    if (block > file_blocks_ || (*visited)[block]) {
      return Corrupt("die Liste freier Blöcke ist ungültig (Block " + NumberText(block) + ")");
    }
    (*visited)[block] = true;
    PX_RETURN_IF_ERROR(ReadBlock(file, block, &bytes));
    free_.push_back(block);
    nodes_[block].prev = LoadLe16(bytes.data() + 2);
    block = LoadLe16(bytes.data());
  }
  return Status::Ok();
}

// Reads the subtree under block depth first. level falls by one per step down and reaches 1 at the
// blocks that name data blocks, so the recursion goes no deeper than levels_. The record sum and
// the first key are handed back for WalkBelowEntry to compare with the parent's entry.
Status IndexTree::Walk(File& file, uint16_t block, uint8_t level, uint16_t parent,
                       std::vector<bool>* visited, uint64_t* records,
                       std::vector<uint8_t>* first_key) {
  std::vector<uint8_t> bytes;
  DataBlock parsed;
  PX_RETURN_IF_ERROR(ReadTreeBlock(file, block, visited, &bytes, &parsed));
  Node node;
  node.used = true;
  node.level = level;
  node.parent = parent;
  node.prev = parsed.prev;
  node.next = parsed.next;
  *records = 0;
  for (uint32_t index = 0; index < parsed.record_count; ++index) {
    Entry entry;
    uint16_t stored_count = 0;
    PX_RETURN_IF_ERROR(DecodeEntry(bytes, block, index, &entry, &stored_count));
    if (level == 1) {
      PX_RETURN_IF_ERROR(TakeLeafEntry(block, stored_count, &entry));
    } else {
      PX_RETURN_IF_ERROR(WalkBelowEntry(file, block, level, stored_count, visited, &entry));
    }
    *records += entry.count;
    if (index == 0) *first_key = entry.key;
    node.entries.push_back(std::move(entry));
  }
  nodes_[block] = std::move(node);
  return Status::Ok();
}

Status IndexTree::ReadTreeBlock(File& file, uint16_t block, std::vector<bool>* visited,
                                std::vector<uint8_t>* bytes, DataBlock* parsed) {
  if (block < 1 || block > file_blocks_) {
    return Corrupt("Verweis auf Block " + NumberText(block) + " außerhalb der Datei");
  }
  if ((*visited)[block]) return Corrupt("Block " + NumberText(block) + " kommt zweimal vor");
  (*visited)[block] = true;
  PX_RETURN_IF_ERROR(ReadBlock(file, block, bytes));
  auto block_header = DataBlock::Parse(*bytes, header_.record_size, header_.block_size,
                                       header_.block_size, block, path_);
  if (!block_header.ok()) return block_header.status();
  // Later code takes front() and back() of a node's entries without asking, so an empty block must
  // not get into the tree.
  if (block_header->record_count == 0) return Corrupt("Block " + NumberText(block) + " ist leer");
  *parsed = *block_header;
  return Status::Ok();
}

Status IndexTree::DecodeEntry(const std::vector<uint8_t>& bytes, uint16_t block, uint32_t index,
                              Entry* entry, uint16_t* stored_count) const {
  // An entry is the key, then the child, the count and a third number of two bytes each. With a
  // 6-byte header and 4-byte keys, entry 2 starts at byte 26, its child at 30 and its count at 32.
  const uint8_t* start =
      bytes.data() + DataBlock::kHeaderSize + size_t{index} * header_.record_size;
  const uint8_t* tail = start + key_length_;
  entry->key.assign(start, tail);
  entry->child = LoadNumber(tail);
  *stored_count = LoadNumber(tail + 2);
  if (entry->child == 0) return Corrupt("Block " + NumberText(block) + " verweist auf Block 0");
  // Entries are rewritten with 0 there: a post must not drop what we
  // cannot interpret.
  if (LoadNumber(tail + 4) != 0) {
    return Status(StatusCode::kCorrupt,
                  damage::IndexDamaged(path_, damage::IndexThirdField(index, block)));
  }
  return Status::Ok();
}

Status IndexTree::TakeLeafEntry(uint16_t block, uint16_t stored_count, Entry* entry) {
  if (stored_count == 0) {
    return Status(StatusCode::kUnsupported, "Der Primärindex '" + path_ +
                                                "' führt einen leeren Datenblock (" +
                                                NumberText(entry->child) + ").");
  }
  if (leaf_of_[entry->child] != 0) {
    return Corrupt("Datenblock " + NumberText(entry->child) + " steht zweimal darin");
  }
  leaf_of_[entry->child] = block;
  entry->count = stored_count;
  return Status::Ok();
}

Status IndexTree::WalkBelowEntry(File& file, uint16_t block, uint8_t level, uint16_t stored_count,
                                 std::vector<bool>* visited, Entry* entry) {
  std::vector<uint8_t> child_key;
  PX_RETURN_IF_ERROR(Walk(file, entry->child, static_cast<uint8_t>(level - 1), block, visited,
                          &entry->count, &child_key));
  // entry->count keeps the full sum from below, while the stored number has 16 bits. 70000 records
  // below an entry are stored as 4464 and still match.
  if (static_cast<uint16_t>(entry->count) != stored_count) {
    return Corrupt("Block " + NumberText(block) + " zählt " + NumberText(stored_count) +
                   " Datensätze, darunter liegen " + NumberText(entry->count));
  }
  // PropagateKey relies on this equality: it stops climbing at the first key that already agrees.
  if (child_key != entry->key) {
    return Corrupt("der Schlüssel eines Eintrags in Block " + NumberText(block) +
                   " ist nicht der erste von Block " + NumberText(entry->child));
  }
  return Status::Ok();
}

void IndexTree::CollectLeaves(uint16_t node, IndexLeaves* out) const {
  const Node& current = nodes_[node];
  for (const Entry& entry : current.entries) {
    if (current.level == 1) {
      out->Append(entry.key, entry.child, static_cast<uint32_t>(entry.count));
    } else {
      CollectLeaves(entry.child, out);
    }
  }
}

IndexLeaves IndexTree::Leaves() const {
  IndexLeaves out(key_length_);
  if (levels_ > 0) CollectLeaves(root_, &out);
  return out;
}

// Serves both kinds of node: child is a data block on level 1 and an index block above it.
// LeafSlot takes the size as "not found".
size_t IndexTree::IndexIn(uint16_t parent, uint16_t child) const {
  const auto& entries = nodes_[parent].entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].child == child) return i;
  }
  return entries.size();  // never: every node is named by its parent
}

// Climbs to the root and demands that the node is its parent's last entry at each step. The root
// has no parent and so counts as rightmost.
bool IndexTree::Rightmost(uint16_t node) const {
  for (uint16_t parent = nodes_[node].parent; parent != 0;
       node = parent, parent = nodes_[parent].parent) {
    if (nodes_[parent].entries.back().child != node) return false;
  }
  return true;
}

// Reuses the block at the front of the free list, else extends the file by one. Growing nodes_
// invalidates references into it. Level, parent and the place in the chain are left to the caller;
// used_blocks_ rises in LinkAfter.
Status IndexTree::Allocate(uint16_t* number) {
  if (!free_.empty()) {
    *number = free_.front();
    free_.erase(free_.begin());
  } else {
    if (file_blocks_ == kMaxBlock) {
      return Status(StatusCode::kUnsupported,
                    "Der Primärindex '" + path_ + "' hat die größte mögliche Blockzahl erreicht.");
    }
    *number = ++file_blocks_;
    nodes_.resize(size_t{file_blocks_} + 1);
  }
  nodes_[*number] = Node();
  nodes_[*number].used = true;
  dirty_.insert(*number);
  return Status::Ok();
}

// Unlink comes first because it needs both links, and it leaves prev in place to be written out.
// With the block at the front of free_, no other free block gets a new successor or has to be
// rewritten.
void IndexTree::Free(uint16_t node) {
  Unlink(node);
  Node& freed = nodes_[node];
  freed.used = false;
  freed.entries.clear();
  freed.parent = 0;
  // As in the data file: a free block keeps the block it was unlinked from.
  freed.next = 0;
  free_.insert(free_.begin(), node);
  dirty_.insert(node);
}

void IndexTree::LinkAfter(uint16_t after, uint16_t node) {
  Node& linked = nodes_[node];
  if (after == 0) {
    linked.prev = 0;
    linked.next = first_;
    if (first_ != 0) {
      nodes_[first_].prev = node;
      dirty_.insert(first_);
    } else {
      last_ = node;
    }
    first_ = node;
  } else {
    linked.prev = after;
    linked.next = nodes_[after].next;
    if (linked.next != 0) {
      nodes_[linked.next].prev = node;
      dirty_.insert(linked.next);
    } else {
      last_ = node;
    }
    nodes_[after].next = node;
    dirty_.insert(after);
  }
  ++used_blocks_;
  dirty_.insert(node);
}

void IndexTree::Unlink(uint16_t node) {
  Node& unlinked = nodes_[node];
  if (unlinked.prev != 0) {
    nodes_[unlinked.prev].next = unlinked.next;
    dirty_.insert(unlinked.prev);
  } else {
    first_ = unlinked.next;
  }
  if (unlinked.next != 0) {
    nodes_[unlinked.next].prev = unlinked.prev;
    dirty_.insert(unlinked.next);
  } else {
    last_ = unlinked.prev;
  }
  --used_blocks_;
}

// Adjusts the entry for this subtree in each ancestor. A negative delta works on the unsigned
// count because the addition wraps: 40 plus -15 gives 25.
void IndexTree::AddCount(uint16_t node, int64_t delta) {
  if (delta == 0) return;
  for (uint16_t parent = nodes_[node].parent; parent != 0;
       node = parent, parent = nodes_[parent].parent) {
    nodes_[parent].entries[IndexIn(parent, node)].count += delta;
    dirty_.insert(parent);
  }
}

// Carries a new first key upwards. It stops where the key already agrees, or where the changed
// entry is not the first of its block: below a parent's third entry, the parent's own first key
// stays.
void IndexTree::PropagateKey(uint16_t node) {
  for (uint16_t parent = nodes_[node].parent; parent != 0;
       node = parent, parent = nodes_[parent].parent) {
    const size_t slot = IndexIn(parent, node);
    Entry& entry = nodes_[parent].entries[slot];
    if (entry.key == nodes_[node].entries.front().key) return;
    entry.key = nodes_[node].entries.front().key;
    dirty_.insert(parent);
    if (slot != 0) return;
  }
}

// add_count is false when the ancestors already count the records, as after a split. count and
// child are copied because entry is moved away.
Status IndexTree::InsertEntry(uint16_t node, size_t index, Entry entry, bool add_count) {
  const uint64_t count = entry.count;
  const uint16_t child = entry.child;
  Node& target = nodes_[node];
  target.entries.insert(target.entries.begin() + static_cast<ptrdiff_t>(index), std::move(entry));
  ++entries_;
  dirty_.insert(node);
  if (target.level == 1) {
    leaf_of_[child] = node;
  } else {
    nodes_[child].parent = node;
  }
  // Must precede Split: SplitAt subtracts the moved records from the parent's entry, which has to
  // include the new ones by then.
  if (add_count) AddCount(node, static_cast<int64_t>(count));
  if (index == 0) PropagateKey(node);
  if (nodes_[node].entries.size() > capacity()) return Split(node);
  return Status::Ok();
}

Status IndexTree::Split(uint16_t node) {
  // At the right edge the block stays full and one entry moves on, so keys added in ascending
  // order tend to leave full blocks behind. With a capacity of 204, 205 entries part as 204 and 1
  // there, and as 102 and 103 elsewhere.
  return SplitAt(node, Rightmost(node) ? capacity() : nodes_[node].entries.size() / 2);
}

// Moves the entries from keep on into a new block. keep must lie between 1 and the entry count
// less 1, as both blocks need a first key. Whatever hangs below a moved entry is pointed at the
// sibling: through leaf_of_ on level 1, through parent above it.
Status IndexTree::SplitAt(uint16_t node, size_t keep) {
  uint16_t sibling = 0;
  PX_RETURN_IF_ERROR(Allocate(&sibling));  // may move nodes_: no references across it
  const size_t total = nodes_[node].entries.size();
  Node& split = nodes_[node];
  Node& sibling_node = nodes_[sibling];
  sibling_node.level = split.level;
  uint64_t moved = 0;
  for (size_t i = keep; i < total; ++i) {
    moved += split.entries[i].count;
    if (split.level == 1) {
      leaf_of_[split.entries[i].child] = sibling;
    } else {
      nodes_[split.entries[i].child].parent = sibling;
    }
    sibling_node.entries.push_back(std::move(split.entries[i]));
  }
  split.entries.resize(keep);
  dirty_.insert(node);
  LinkAfter(node, sibling);

  Entry right{nodes_[sibling].entries.front().key, sibling, moved};
  const uint16_t parent = nodes_[node].parent;
  if (parent == 0) {
    uint16_t root = 0;
    PX_RETURN_IF_ERROR(Allocate(&root));
    uint64_t kept = 0;
    for (const Entry& entry : nodes_[node].entries) kept += entry.count;
    Node& root_node = nodes_[root];
    root_node.level = static_cast<uint8_t>(nodes_[node].level + 1);
    root_node.entries.push_back({nodes_[node].entries.front().key, node, kept});
    root_node.entries.push_back(std::move(right));
    entries_ += 2;
    nodes_[node].parent = root;
    nodes_[sibling].parent = root;
    // The chain must hold the blocks of the tree but need not follow key order: here the root
    // lands between node and sibling.
    LinkAfter(node, root);
    root_ = root;
    ++levels_;
    return Status::Ok();
  }
  // The records below the parent stay the same: they are only shared out.
  const size_t i = IndexIn(parent, node);
  // InsertEntry marks the parent dirty, sets the sibling's parent and may split this parent in
  // turn.
  nodes_[parent].entries[i].count -= moved;
  return InsertEntry(parent, i + 1, std::move(right), false);
}

// Lowers the ancestors' counts first. If that was the block's last entry, the block is freed and
// its own entry removed from the parent, which may empty that one too. The recursive call passes
// false because the counts are already lowered.
void IndexTree::RemoveEntry(uint16_t node, size_t index, bool subtract_count) {
  const uint64_t count = nodes_[node].entries[index].count;
  nodes_[node].entries.erase(nodes_[node].entries.begin() + static_cast<ptrdiff_t>(index));
  --entries_;
  dirty_.insert(node);
  if (subtract_count) AddCount(node, -static_cast<int64_t>(count));
  if (nodes_[node].entries.empty()) {
    if (node == root_) {
      // The table is empty: the root stays as an empty block, as BDE leaves it.
      levels_ = 0;
      nodes_[node].level = 1;
      return;
    }
    const uint16_t parent = nodes_[node].parent;
    const size_t slot = IndexIn(parent, node);
    Free(node);
    RemoveEntry(parent, slot, false);
    return;
  }
  if (index == 0) PropagateKey(node);
}

void IndexTree::CollapseRoot() {
  // A root with one entry narrows nothing, so its child takes over, repeatedly if need be. The
  // child is read before Free clears the entries, and entries_ drops by the one that goes.
  while (levels_ > 1 && nodes_[root_].entries.size() == 1) {
    const uint16_t child = nodes_[root_].entries.front().child;
    --entries_;
    Free(root_);
    root_ = child;
    nodes_[child].parent = 0;
    --levels_;
  }
}

Status IndexTree::LeafSlot(uint16_t data_block, uint16_t* node, size_t* index) const {
  *node = leaf_of_[data_block];
  if (*node == 0 || levels_ == 0) {
    return Corrupt("kein Eintrag für Datenblock " + NumberText(data_block));
  }
  *index = IndexIn(*node, data_block);
  if (*index == nodes_[*node].entries.size()) {
    return Corrupt("kein Eintrag für Datenblock " + NumberText(data_block));
  }
  return Status::Ok();
}

// first_key must have key_length_ bytes, as EncodeBlock copies that many. count must not exceed
// kMaxCount: FixCounts looks at entries on level 2 and above, not at this one.
Status IndexTree::SetLeaf(uint16_t data_block, std::span<const uint8_t> first_key, uint32_t count) {
  uint16_t node = 0;
  size_t index = 0;
  PX_RETURN_IF_ERROR(LeafSlot(data_block, &node, &index));
  Entry& entry = nodes_[node].entries[index];
  const bool same_key =
      std::equal(first_key.begin(), first_key.end(), entry.key.begin(), entry.key.end());
  if (entry.count == count && same_key) return Status::Ok();
  const int64_t delta = static_cast<int64_t>(count) - static_cast<int64_t>(entry.count);
  entry.count = count;
  dirty_.insert(node);
  AddCount(node, delta);
  if (!same_key) {
    entry.key.assign(first_key.begin(), first_key.end());
    if (index == 0) PropagateKey(node);
  }
  // Comes last because a split may move nodes_ and leave entry dangling.
  return FixCounts();
}

// previous names the data block whose entry the new one follows; 0 puts it before the others.
// Without levels, a never-used index gets its first block and an emptied one fills its old root
// again. No ancestor exists then, so there is no count to fix.
Status IndexTree::AddLeafAfter(uint16_t previous, uint16_t data_block,
                               std::span<const uint8_t> first_key, uint32_t count) {
  Entry entry{{first_key.begin(), first_key.end()}, data_block, count};
  if (levels_ == 0) {
    if (used_blocks_ == 0) {
      uint16_t root = 0;
      PX_RETURN_IF_ERROR(Allocate(&root));
      LinkAfter(0, root);
      root_ = root;
    }
    nodes_[root_].level = 1;
    nodes_[root_].parent = 0;
    levels_ = 1;
    return InsertEntry(root_, 0, std::move(entry), true);
  }
  uint16_t node = 0;
  size_t index = 0;
  if (previous == 0) {
    node = root_;
    while (nodes_[node].level > 1) node = nodes_[node].entries.front().child;
  } else {
    PX_RETURN_IF_ERROR(LeafSlot(previous, &node, &index));
    ++index;
  }
  PX_RETURN_IF_ERROR(InsertEntry(node, index, std::move(entry), true));
  return FixCounts();
}

// Splits blocks until no changed entry above level 1 counts more than kMaxCount. Searching dirty_
// is enough because a change of count marks its block there. No entry names the root, so its own
// total may exceed the limit.
Status IndexTree::FixCounts() {
  for (int splits = 0;; ++splits) {
    // Lower levels first: a block can be split by its records only when each
    // of its own entries is within the limit.
    uint16_t over = 0;
    uint8_t over_level = 0xFF;
    for (uint16_t number : dirty_) {
      const Node& node = nodes_[number];
      if (!node.used || node.level < 2 || node.level >= over_level) continue;
      for (const Entry& entry : node.entries) {
        if (entry.count > kMaxCount) {
          over = entry.child;
          over_level = node.level;
          break;
        }
      }
    }
    if (over == 0) break;
    // Refused before the split, since that may reach the root and add a level.
    if (splits == kMaxCountSplits || levels_ >= kMaxLevels) {
      return Status(StatusCode::kUnsupported,
                    "Der Primärindex '" + path_ + "' kann nicht so viele Datensätze fassen.");
    }
    // Halves by records; each entry of `over` is within the limit, so both
    // halves shrink and repeated halving ends.
    const auto& entries = nodes_[over].entries;
    uint64_t total = 0;
    for (const Entry& entry : entries) total += entry.count;
    uint64_t left = 0;
    size_t keep = 0;
    // Four counts of 10000 split two and two. With 20000, 10000 and 5000 the first alone exceeds
    // half of 35000, so keep is raised to 1, giving 20000 and 15000. The loop leaves at least one
    // entry for the sibling.
    while (keep + 1 < entries.size() && left + entries[keep].count <= total / 2) {
      left += entries[keep++].count;
    }
    if (keep == 0) keep = 1;
    PX_RETURN_IF_ERROR(SplitAt(over, keep));
  }
  // A block that overflowed in InsertEntry may also have added a level.
  if (levels_ > kMaxLevels) {
    return Status(StatusCode::kUnsupported,
                  "Der Primärindex '" + path_ + "' kann nicht so viele Datensätze fassen.");
  }
  return Status::Ok();
}

// Removal lowers counts, so FixCounts is not needed, but the root may be left with one entry for
// CollapseRoot.
Status IndexTree::RemoveLeaf(uint16_t data_block) {
  uint16_t node = 0;
  size_t index = 0;
  PX_RETURN_IF_ERROR(LeafSlot(data_block, &node, &index));
  leaf_of_[data_block] = 0;
  RemoveEntry(node, index, true);
  CollapseRoot();
  return Status::Ok();
}

// Gives an entry another data block number; key and counts stay, so one index block changes.
// Another block's existing entry must not be named by to. Clearing from before setting to keeps
// leaf_of_ right when both are equal.
Status IndexTree::RetargetLeaf(uint16_t from, uint16_t to) {
  uint16_t node = 0;
  size_t index = 0;
  PX_RETURN_IF_ERROR(LeafSlot(from, &node, &index));
  nodes_[node].entries[index].child = to;
  leaf_of_[from] = 0;
  leaf_of_[to] = node;
  dirty_.insert(node);
  return Status::Ok();
}

Status IndexTree::EncodeBlock(File& file, uint16_t number, std::vector<uint8_t>* image) const {
  // Starts from the block's present, decrypted bytes, so whatever lies behind the last entry is
  // kept as it was.
  PX_RETURN_IF_ERROR(ReadBlock(file, number, image));
  const Node& encoded = nodes_[number];
  std::span<uint8_t, DataBlock::kHeaderSize> header(image->data(), DataBlock::kHeaderSize);
  if (encoded.used) {
    DataBlock::EncodeHeader(encoded.next, encoded.prev,
                            static_cast<uint32_t>(encoded.entries.size()), header_.record_size,
                            header);
    uint8_t* out = image->data() + DataBlock::kHeaderSize;
    for (const Entry& entry : encoded.entries) {
      std::memcpy(out, entry.key.data(), key_length_);
      StoreNumber(out + key_length_, entry.child);
      StoreNumber(out + key_length_ + 2, entry.count);
      StoreNumber(out + key_length_ + 4, 0);
      out += header_.record_size;
    }
  } else {
    const auto at = std::find(free_.begin(), free_.end(), number);
    // A free block's successor is its neighbour in free_: with 7, 3 and 9 in the list, block 3
    // names 9, and 9 names 0.
    const uint16_t next = (at != free_.end() && at + 1 != free_.end()) ? *(at + 1) : 0;
    DataBlock::EncodeHeader(next, encoded.prev, 0, header_.record_size, header);
  }
  if (header_.encryption_key != 0) cipher::EncryptBlock(*image, header_.encryption_key, number);
  return Status::Ok();
}

std::vector<uint8_t> IndexTree::EncodeHeader(uint8_t counter) const {
  // Starting from the header as loaded keeps the fields that are not set here.
  IndexHeader updated = header_;
  updated.entry_count = entries_;
  updated.used_blocks = used_blocks_;
  updated.file_blocks = file_blocks_;
  updated.first_block = first_;
  updated.last_block = last_;
  // An index that never had a block names root 1, as BDE's do.
  if (root_ != 0) updated.root_block = root_;
  updated.levels = levels_;
  updated.sync_counter = counter;
  if (max_blocks_follow_) updated.max_blocks = file_blocks_;
  updated.first_free_block = free_.empty() ? 0 : free_.front();
  return updated.Encode();
}

}  // namespace px
