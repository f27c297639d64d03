/*
 * Checks a primary index in three passes that build on each other: the header, the chain of index
 * blocks, and the tree from its root down. The chain pass leaves a map of its blocks that the tree
 * pass consults, and the tree pass compares lowest-level entries with the table's data blocks
 * through a cursor that moves only forward. Damage becomes a finding and the check goes on as far
 * as the remaining data allows. The entry total, the cursor and the alignment flag are not reset,
 * so each check needs a new object.
 */
#include "platform/paradox/check/PrimaryIndexChecker.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DamageRules.h"
#include "platform/paradox/format/DataBlock.h"

namespace px {

void PrimaryIndexChecker::Header(const std::string& why) {
  findings_.Add(FindingKind::kIndexHeader, path_, damage::IndexHeaderWrong(path_, why));
}

void PrimaryIndexChecker::Tree(const std::string& why) {
  findings_.Add(FindingKind::kIndexTree, path_, damage::IndexDamaged(path_, why));
}

// The sentence is closed here, so `why` must be a clause without its own full stop; the same holds
// for Chain.
void PrimaryIndexChecker::Leaves(const std::string& why) {
  findings_.Add(FindingKind::kIndexLeaves, path_,
                "Der Primärindex '" + path_ + "' passt nicht zur Tabelle: " + why + ".");
}

void PrimaryIndexChecker::Chain(const std::string& why) {
  findings_.Add(FindingKind::kIndexChain, path_,
                "Die Blockkette des Primärindex '" + path_ + "' ist beschädigt: " + why + ".");
}

Status PrimaryIndexChecker::Check(Env& env, const std::string& path) {
  path_ = path;
  auto opened = env.Open(path, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  file_ = std::move(opened.value());
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  file_size_ = size.value();

  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(IndexHeader::ReadBytes(*file_, file_size_, &bytes));
  header_ = IndexHeader::Decode(bytes);
  // Block size, key length and block count all come from the header, so nothing further is read
  // when it is unusable.
  if (!CheckHeader()) return Status::Ok();
  // This must run before the tree walk, because MayEnter looks up each tree block in the map it
  // leaves behind.
  PX_RETURN_IF_ERROR(WalkChain());

  const uint8_t levels = header_.levels;
  const uint32_t declared_entries = header_.entry_count;
  if (levels == 0) {
    // An empty table's index has no tree at all.
    if (records_ && *records_ > 0) {
      Tree("er hat keine Ebenen, die Tabelle aber " + NumberText(*records_) + " Datensätze");
    }
    if (declared_entries != 0) {
      Header("der Kopf nennt " + NumberText(declared_entries) + " Einträge, aber keine Ebene");
    }
    return Status::Ok();
  }
  // Walk recurses once per level, so the level count is judged before it sets the depth of the
  // recursion.
  if (auto why = header_.ImplausibleLevels()) {
    Tree(*why);
    return Status::Ok();
  }
  // Block numbers start at 1, so slot 0 stays unused and a block number is its own index.
  visited_.assign(size_t{header_.file_blocks} + 1, false);
  BlockResult root_result;
  PX_RETURN_IF_ERROR(Walk(header_.root_block, levels, &root_result));
  // With a part of the tree unwalked, the totals would be too small and the comparisons below
  // would only repeat the fault already reported.
  if (!root_result.ok) return Status::Ok();
  // Entries of all levels count: a root with 2 entries above blocks with 10 and 5 makes 17.
  if (entries_ != declared_entries) {
    Header("der Kopf nennt " + NumberText(declared_entries) + " Einträge, der Baum hat " +
           NumberText(entries_));
  }
  if (records_ && root_result.records != *records_) {
    Tree("er zählt " + NumberText(root_result.records) + " Datensätze, die Tabelle hat " +
         NumberText(*records_));
  }
  FinishLeaves();
  return Status::Ok();
}

bool PrimaryIndexChecker::CheckHeader() {
  // The counter is taken before validation, so the caller gets it even from an index whose header
  // is then rejected.
  if (header_.raw.size() >= IndexHeader::kFixedSize &&
      header_.file_type == IndexHeader::kFileType) {
    sync_counter_ = header_.sync_counter;
  }
  const Status valid = header_.Validate(db_, file_size_, path_);
  if (!valid.ok()) {
    findings_.Add(FindingKind::kIndexHeader, path_, valid.message());
    return false;
  }
  // An entry is the key followed by a tail of fixed size, so the key takes what the tail leaves.
  key_length_ = header_.record_size - IndexHeader::kEntryTail;
  const uint64_t present_blocks = header_.BlocksInFile(file_size_);
  if (header_.file_blocks != present_blocks) {
    Header("der Kopf nennt " + NumberText(header_.file_blocks) + " Blöcke, die Datei enthält " +
           NumberText(present_blocks));
  }
  if (auto why = damage::MaxBlocksMismatch(header_.file_blocks, header_.max_blocks)) Header(*why);
  return true;
}

// `present` tells how much of the block really lies in the file: a 2048-byte block at offset 4096
// of a 5000-byte file has 904 bytes, and one starting past the end has 0. The buffer has the full
// block size in either case, so callers must judge a cut-off block by `present`.
Status PrimaryIndexChecker::ReadBlock(uint16_t block, std::vector<uint8_t>* bytes,
                                      uint64_t* present) {
  const uint64_t offset = header_.BlockOffset(block);
  const uint32_t block_size = header_.block_size;
  *present = offset < file_size_ ? std::min<uint64_t>(block_size, file_size_ - offset) : 0;
  bytes->resize(block_size);
  size_t got = 0;
  PX_RETURN_IF_ERROR(ReadPadded(*file_, offset, *bytes, &got));
  // The block number goes into the decryption, so a block decrypts correctly only under its own
  // number. A key of 0 marks an unencrypted index.
  if (header_.encryption_key != 0) cipher::DecryptBlock(*bytes, header_.encryption_key, block);
  return Status::Ok();
}

// The tree is what a reader follows, but every index block also sits in one
// doubly linked chain, as data blocks do, and BDE keeps it whole.
Status PrimaryIndexChecker::WalkChain() {
  // Follows the next links from the header's first block until a link of 0. With links 1 to 3 to
  // 0, the walk ends with `previous` 3 and `length` 2, which the header must give as last and used
  // block. A first block of 0 is an empty chain, and then both must be 0.
  const uint16_t file_blocks = header_.file_blocks;
  const uint16_t used = header_.used_blocks;
  const uint16_t first = header_.first_block;
  const uint16_t last = header_.last_block;
  std::vector<bool> seen(size_t{file_blocks} + 1, false);
  std::vector<uint8_t> bytes;
  uint16_t previous = 0;
  size_t length = 0;
  for (uint16_t number = first; number != 0;) {
    // The range check has to come before `seen` is indexed with a number read from the file.
    if (number > file_blocks) {
      Chain(previous == 0
                ? "der Kopf nennt Block " + NumberText(number) + " als ersten, die Datei hat nur " +
                      NumberText(file_blocks) + " Blöcke"
                : "Block " + NumberText(previous) + " verweist auf Block " + NumberText(number) +
                      " außerhalb der Datei");
      return Status::Ok();
    }
    // Without this a link back to an earlier block would keep the loop running forever.
    if (seen[number]) {
      Chain("die Kette kehrt von Block " + NumberText(previous) + " zu Block " +
            NumberText(number) + " zurück");
      return Status::Ok();
    }
    seen[number] = true;
    ++length;
    uint64_t present = 0;
    PX_RETURN_IF_ERROR(ReadBlock(number, &bytes, &present));
    if (present < DataBlock::kHeaderSize) {
      Chain("Block " + NumberText(number) + " fehlt in der Datei");
      return Status::Ok();
    }
    // Bytes 0 and 1 of a block hold the next block's number, bytes 2 and 3 the previous one's.
    const uint16_t prev = LoadLe16(bytes.data() + 2);
    // A wrong back link is reported but does not stop the walk, which needs only the forward
    // links.
    if (prev != previous) {
      Chain("Block " + NumberText(number) + " nennt Block " + NumberText(prev) +
            " als Vorgänger, erwartet war Block " + NumberText(previous));
    }
    previous = number;
    number = LoadLe16(bytes.data());
  }
  if (previous != last) {
    Chain("die Kette endet bei Block " + NumberText(previous) + ", der Kopf nennt Block " +
          NumberText(last) + " als letzten");
  }
  if (length != used) {
    Chain("die Kette hat " + NumberText(length) + " Blöcke, der Kopf nennt " + NumberText(used) +
          " belegte");
  }
  // Only a walk that reached the end stores its map. After an early return `in_chain_` stays
  // empty, and MayEnter then skips the membership test instead of reporting blocks the walk never
  // got to.
  in_chain_ = std::move(seen);
  return Status::Ok();
}

// Goes depth first and left to right, which brings the lowest-level entries to VisitLeaf in key
// order of the tree. The recursion ends because `level` falls by one per step and MayEnter admits
// a block only once.
Status PrimaryIndexChecker::Walk(uint16_t block, uint8_t level, BlockResult* result) {
  result->ok = false;
  if (!MayEnter(block)) return Status::Ok();
  std::vector<uint8_t> bytes;
  std::optional<uint32_t> entry_count;
  PX_RETURN_IF_ERROR(ReadTreeBlock(block, &bytes, &entry_count));
  if (!entry_count) return Status::Ok();
  // Set before the loop because CheckEntry may clear it again. The loop still runs on after a bad
  // entry, so that the other entries are checked too.
  result->ok = true;
  for (uint32_t index = 0; index < *entry_count; ++index) {
    PX_RETURN_IF_ERROR(CheckEntry(block, level, bytes, index, result));
  }
  return Status::Ok();
}

bool PrimaryIndexChecker::MayEnter(uint16_t block) {
  if (block < 1 || block > header_.file_blocks) {
    Tree("Verweis auf Block " + NumberText(block) + " außerhalb der Datei");
    return false;
  }
  // A block met twice is either shared by two parents or part of a cycle; refusing it keeps the
  // record and entry totals from counting it again.
  if (visited_[block]) {
    Tree("Block " + NumberText(block) + " kommt im Baum mehrfach vor");
    return false;
  }
  visited_[block] = true;
  // This is reported without refusing the block, since its contents can still be checked.
  if (!in_chain_.empty() && !in_chain_[block]) {
    Chain("Block " + NumberText(block) + " gehört zum Baum, aber nicht zur Kette");
  }
  return true;
}

Status PrimaryIndexChecker::ReadTreeBlock(uint16_t block, std::vector<uint8_t>* bytes,
                                          std::optional<uint32_t>* entry_count) {
  uint64_t present = 0;
  PX_RETURN_IF_ERROR(ReadBlock(block, bytes, &present));
  auto parsed =
      DataBlock::Parse(*bytes, header_.record_size, header_.block_size, present, block, path_);
  // Damage inside the block is a finding, not a failed read, so the Status stays Ok and the empty
  // `entry_count` tells Walk to give up on this block.
  if (!parsed.ok()) {
    findings_.Add(FindingKind::kIndexTree, path_, parsed.status().message());
    return Status::Ok();
  }
  *entry_count = parsed->record_count;
  return Status::Ok();
}

// After the key come three 16-bit numbers: the child block, its record count and a field that must
// decode to 0. They are stored with the top bit flipped, so the bytes 80 05 mean 5 and 80 00 mean
// 0.
Status PrimaryIndexChecker::CheckEntry(uint16_t block, uint8_t level,
                                       std::span<const uint8_t> bytes, uint32_t index,
                                       BlockResult* result) {
  const std::span<const uint8_t> entry =
      bytes.subspan(DataBlock::kHeaderSize + size_t{index} * header_.record_size);
  const std::span<const uint8_t> key = entry.first(key_length_);
  const uint8_t* tail = entry.data() + key_length_;
  const std::string which = "Eintrag " + NumberText(index + 1) + " in Block " + NumberText(block);
  ++entries_;
  // The parent's entry must carry this same key, which CheckBelowEntry compares once the block is
  // done.
  if (index == 0) result->first_key.assign(key.begin(), key.end());
  const uint16_t child = DecodeIndexNumber(tail);
  const uint16_t count = DecodeIndexNumber(tail + 2);
  if (DecodeFlippedInt({tail + 4, 2}) != 0) Tree(damage::IndexThirdField(index, block));
  if (child == 0) {
    Tree(which + " ist ungültig (Block " + std::to_string(child) + ", Anzahl " +
         std::to_string(count) + ")");
    // Clearing `ok` spares the levels above a comparison with an incomplete sum.
    result->ok = false;
    return Status::Ok();
  }
  result->records += count;
  // On level 1 the child is a block of the table, not of the index, so it must not be passed to
  // Walk.
  if (level == 1) {
    VisitLeaf(key, child, count);
    return Status::Ok();
  }
  return CheckBelowEntry(which, key, child, count, level, result);
}

// An upper entry repeats what its subtree adds up to: if it says 12 and the entries below count 7
// and 4, the difference from 11 is reported.
Status PrimaryIndexChecker::CheckBelowEntry(const std::string& which, std::span<const uint8_t> key,
                                            uint16_t child, uint16_t count, uint8_t level,
                                            BlockResult* result) {
  BlockResult below;
  PX_RETURN_IF_ERROR(Walk(child, static_cast<uint8_t>(level - 1), &below));
  // The failure is passed on up to the root, so one damaged block does not bring a count mismatch
  // at every level above it.
  if (!below.ok) {
    result->ok = false;
    return Status::Ok();
  }
  if (below.records != count) {
    Tree(which + " zählt " + NumberText(count) + " Datensätze, unter Block " + NumberText(child) +
         " liegen " + NumberText(below.records));
  }
  if (!std::ranges::equal(below.first_key, key)) {
    Tree("der Schlüssel von " + which + " ist nicht der erste Schlüssel von Block " +
         NumberText(child));
  }
  return Status::Ok();
}

// An entry with count 0 leaves the cursor alone, and empty chain blocks are stepped over, so with
// chain counts 4, 0, 3 the second counted entry is held against the third block. An entry that
// says 0 for a block with records shows up at the next counted entry or in FinishLeaves.
void PrimaryIndexChecker::VisitLeaf(std::span<const uint8_t> key, uint16_t data_block,
                                    uint32_t count) {
  // Empty data blocks may or may not keep an entry; every other block must
  // appear once, in chain order, with its count and first key.
  if (chain_ == nullptr || !leaves_aligned_ || count == 0) return;
  const BlockChain& chain = *chain_;
  while (next_chain_ < chain.size() && chain[next_chain_].record_count == 0) ++next_chain_;
  if (next_chain_ == chain.size()) {
    Leaves("die unterste Ebene nennt Block " + NumberText(data_block) +
           " nach dem letzten belegten Block der Blockkette");
    leaves_aligned_ = false;
    return;
  }
  const ChainBlock expected = chain[next_chain_];
  if (expected.number != data_block) {
    Leaves("die unterste Ebene nennt Block " + NumberText(data_block) +
           ", wo die Blockkette Block " + NumberText(expected.number) + " hat");
    // Once the order differs the cursor no longer matches the tree, and every later entry could be
    // reported for the same cause, so the comparison ends here.
    leaves_aligned_ = false;
    return;
  }
  // A wrong count or key leaves the block order intact, so the cursor still advances.
  if (expected.record_count != count) {
    Leaves("Block " + NumberText(data_block) + " hat " + NumberText(expected.record_count) +
           " Datensätze, der Index nennt " + NumberText(count));
  }
  if (!expected.first_key.empty() && !std::ranges::equal(expected.first_key, key)) {
    Leaves("der Schlüssel zu Block " + NumberText(data_block) +
           " ist nicht der seines ersten Datensatzes");
  }
  ++next_chain_;
}

// Runs after the complete walk, when a block with records at or after the cursor has had no entry.
// Only the first such block is named, and empty blocks at the end of the chain are accepted.
void PrimaryIndexChecker::FinishLeaves() {
  if (chain_ == nullptr || !leaves_aligned_) return;
  const BlockChain& chain = *chain_;
  while (next_chain_ < chain.size() && chain[next_chain_].record_count == 0) ++next_chain_;
  if (next_chain_ < chain.size()) {
    Leaves("Block " + NumberText(chain[next_chain_].number) +
           " der Blockkette fehlt in der untersten Ebene");
  }
}

}  // namespace px
