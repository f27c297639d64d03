/*
 * Checks a Paradox table for structural damage and collects findings instead of stopping at the
 * first one. CheckTable resolves the path and hands over to Run, which takes the shared lock,
 * judges the header, walks the block chain and the free list, and then turns to the .PX and .VAL.
 * The steps share state_, chain_ and records_, so their order matters: each builds on marks or
 * totals left by an earlier one. An error Status from Run comes back without the findings gathered
 * so far. ReadIndexCounterOffset stands apart and computes the value a caller can later pass in as
 * index_counter_offset.
 */
#include "platform/paradox/check/TableChecker.h"

#include <algorithm>
#include <memory>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/check/CheckFindings.h"
#include "platform/paradox/check/PrimaryIndexChecker.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/format/BlobFile.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DamageRules.h"
#include "platform/paradox/format/DataBlock.h"
#include "platform/paradox/format/IndexHeader.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/format/TablePassword.h"
#include "platform/paradox/format/ValidityChecks.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/IndexTree.h"
#include "platform/paradox/table/PrimaryIndex.h"
#include "platform/paradox/text/CodePage.h"
#include "platform/paradox/text/SortOrder.h"

namespace px {
namespace {

constexpr size_t kLostBlocksListed = 10;

// Serves one check of one table: the members are filled step by step by Run and are not reset, so
// a second check needs a new object.
class TableChecker {
 public:
  // The path is copied but the options are kept by reference, so the caller's CheckOptions must
  // outlive the checker.
  TableChecker(Env& env, const std::string& path, const CheckOptions& options)
      : env_(env), path_(path), options_(options), findings_(options.max_findings) {}

  StatusOr<std::vector<Finding>> Run();

 private:
  // kUnseen must stay the value state_ is filled with at the start; a block still carrying it
  // after both walks was reached by neither.
  enum BlockState : uint8_t { kUnseen, kInChain, kFree };

  Status ReadHeader(bool* usable);
  Status CheckPassword();
  void CheckHeaderCounts();
  // `present` receives how many bytes of the block the file really holds, from 0 to block_size;
  // the rest of `bytes` is padding.
  Status ReadBlock(uint16_t number, std::vector<uint8_t>* bytes, uint64_t* present);
  // What a block of the chain says of its neighbours and its records.
  struct ChainBlockHeader {
    bool links_readable = true;  // false: too short to name its neighbours
    uint16_t next = 0;
    uint16_t prev = 0;
    // Stays 0 for a damaged block, which keeps CheckRecords from touching its records.
    uint32_t record_count = 0;
  };
  Status WalkChain();
  // False, with the finding, when the walk cannot go on to `number`: outside
  // the file, or a block it passed already.
  bool ChainMayEnter(uint16_t previous, uint16_t number);
  // A damaged block is reported; its links are taken from its first bytes
  // when it has them.
  Status ReadChainBlock(uint16_t number, std::vector<uint8_t>* bytes, ChainBlockHeader* block);
  void AddToChain(uint16_t number, const std::vector<uint8_t>& bytes, uint32_t record_count);
  // Where a complete walk ended, and what it counted, against the header.
  void CheckChainAgainstHeader(uint16_t last_walked);
  void CheckRecords(uint16_t number, const std::vector<uint8_t>& bytes, uint32_t count);
  void OpenCodec();
  // The table's codec over `blobs` (null: none), field names in UTF-8.
  std::unique_ptr<RecordCodec> MakeCodec(BlobSource* blobs) const;
  void OpenBlobFile();
  Status WalkFreeList();
  void CheckLostBlocks();
  Status CheckIndex();
  Status CheckValidity();

  // A finding about the .DB, in the engine's words for a damaged table.
  void Damaged(FindingKind kind, const std::string& why) {
    findings_.Add(kind, path_, damage::TableDamaged(path_, why));
  }

  Env& env_;
  const std::string path_;
  // A reference to the caller's object, not a copy.
  const CheckOptions& options_;
  CheckFindings findings_;

  std::unique_ptr<File> file_;
  uint64_t file_size_ = 0;
  TableHeader header_;
  // Blocks the file has room for by its size, as opposed to header_.file_blocks, which is what the
  // header claims.
  uint64_t present_blocks_ = 0;
  // Indexed directly by block number, so a number must be compared with file_blocks before it is
  // used here.
  std::vector<uint8_t> state_;  // BlockState per block number

  BlockChain chain_;
  // Sum over the walked blocks; it is the table's total only if chain_complete_ and counts_known_
  // both hold.
  uint64_t records_ = 0;
  bool chain_complete_ = false;  // walked from the first block to a block without successor
  bool counts_known_ = true;     // every block of the chain told its record count
  bool free_complete_ = false;

  std::unique_ptr<KeyOrder> key_order_;
  // Lives as long as the walk, so a key is also compared across the border between two blocks, not
  // just within one.
  std::unique_ptr<damage::KeySequence> keys_;
  // Values kept in the .MB are read as a dump would read them.
  std::string blob_path_;
  std::unique_ptr<BlobFile> blobs_;
  std::unique_ptr<RecordCodec> codec_;
  // Stays false when there are no blob fields or when the .MB refused to open; true with blobs_
  // null means that no .MB was found.
  bool check_blobs_ = false;
};

StatusOr<std::vector<Finding>> TableChecker::Run() {
  auto opened = env_.Open(path_, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  file_ = std::move(opened.value());
  // A post of another program must not change the files while we read
  // them. A file system without byte-range locks is checked unlocked.
  TableLocks locks(env_, *file_, path_);
  // Any failure other than kLocked lets the check go on. The lock object lives until Run returns,
  // so the index and the .VAL are read under it too.
  Status locked = locks.LockShared();
  if (locked.code() == StatusCode::kLocked) return locked;
  // Looked for only once the lock is settled: a writer in the middle of a post has a journal as
  // well, and that one would be no sign of an interruption.
  const std::string journal = RollbackJournal::PathFor(env_, path_);
  if (env_.Exists(journal)) {
    findings_.Add(FindingKind::kInterruptedChange, journal,
                  TableLocks::InterruptedChange(path_, journal) +
                      " Die Dateien der Tabelle sind womöglich halb geschrieben und werden erst "
                      "geprüft, wenn die Änderung zurückgenommen ist.");
    return findings_.Finish();
  }
  // Taken under the lock, because every later bound on block offsets is derived from this one
  // size.
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  file_size_ = size.value();

  bool usable = false;
  PX_RETURN_IF_ERROR(ReadHeader(&usable));
  if (!usable) return findings_.Finish();
  PX_RETURN_IF_ERROR(CheckPassword());
  CheckHeaderCounts();
  // Block numbers start at 1 and 0 means "no block", so one extra slot is needed: 3 blocks give
  // slots 0 to 3, with slot 0 unused.
  state_.assign(size_t{header_.file_blocks} + 1, kUnseen);
  if (header_.keyed()) {
    // Comes first because both the chain's key length and the key sequence are derived from it.
    // The key fields are the leading key_field_count fields of the record.
    key_order_ = std::make_unique<KeyOrder>(
        std::vector<FieldDescriptor>(header_.fields.begin(),
                                     header_.fields.begin() + header_.key_field_count),
        SortOrder::ForName(header_.sort_order_name));
    chain_ = BlockChain(key_order_->key_length());
    keys_ = std::make_unique<damage::KeySequence>(*key_order_, header_.sort_order_name);
  }
  // Must precede WalkChain, which decodes the records of each block through codec_ as it passes.
  OpenCodec();
  // The chain goes first: WalkFreeList recognises a block in both lists by the chain's mark, and
  // CheckLostBlocks needs the marks of both.
  PX_RETURN_IF_ERROR(WalkChain());
  PX_RETURN_IF_ERROR(WalkFreeList());
  CheckLostBlocks();
  PX_RETURN_IF_ERROR(CheckIndex());
  PX_RETURN_IF_ERROR(CheckValidity());
  return findings_.Finish();
}

// Has three outcomes: an error Status ends the run, Ok with `usable` false means a finding was
// added and nothing else can be checked, and Ok with `usable` true means header_ is filled.
Status TableChecker::ReadHeader(bool* usable) {
  *usable = false;
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(TableHeader::ReadBytes(*file_, file_size_, &bytes));
  // Only the layout decides whether the rest can be checked; the block
  // counts are compared with the file further on, each with its own finding.
  TableHeader header = TableHeader::Decode(bytes);
  Status layout = header.ValidateLayout(file_size_, path_);
  if (!layout.ok()) {
    // Only corruption becomes a finding; another refusal, such as a file that is no Paradox table,
    // goes back to the caller as a Status.
    if (layout.code() != StatusCode::kCorrupt) return layout;
    findings_.Add(FindingKind::kHeaderDamaged, path_, layout.message());
    return Status::Ok();
  }
  header_ = std::move(header);
  *usable = true;
  return Status::Ok();
}

// Has to succeed before any block is read, since ReadBlock decrypts with the header's key. A
// failure is a Status for the caller, not a finding.
Status TableChecker::CheckPassword() {
  return CheckTablePassword(header_, path_, options_.password);
}

// Only reports and never stops the run: the walks compare each block number with file_blocks again
// before using it.
void TableChecker::CheckHeaderCounts() {
  // Rounded up to whole blocks: a file of 12000 bytes with a header of 2048 and blocks of 4096
  // leaves 9952 data bytes, which is two full blocks and a part, so 3.
  const uint64_t data_bytes = file_size_ - header_.header_size;
  // BDE may end a file inside its last block, so a partial block counts.
  present_blocks_ = (data_bytes + header_.block_size - 1) / header_.block_size;
  if (header_.file_blocks > present_blocks_) {
    Damaged(FindingKind::kHeaderCounts, "der Kopf nennt " + NumberText(header_.file_blocks) +
                                            " Blöcke, die Datei enthält nur " +
                                            NumberText(present_blocks_));
  } else if (header_.file_blocks < present_blocks_) {
    Damaged(FindingKind::kHeaderCounts, "die Datei enthält " + NumberText(present_blocks_) +
                                            " Blöcke, der Kopf nennt nur " +
                                            NumberText(header_.file_blocks));
  }
  if (header_.used_blocks > header_.file_blocks) {
    Damaged(FindingKind::kHeaderCounts, "der Kopf nennt " + NumberText(header_.used_blocks) +
                                            " belegte Blöcke von nur " +
                                            NumberText(header_.file_blocks));
  }
  // A value of 0 passes, as it stands for "none"; whether 0 is plausible is decided by the next
  // check.
  for (auto [value, what] : {std::pair{header_.first_block, "ersten Block"},
                             std::pair{header_.last_block, "letzten Block"},
                             std::pair{header_.first_free_block, "ersten freien Block"}}) {
    if (value > header_.file_blocks) {
      Damaged(FindingKind::kHeaderCounts, "der Kopf nennt Block " + NumberText(value) + " als " +
                                              what + ", die Tabelle hat nur " +
                                              NumberText(header_.file_blocks) + " Blöcke");
    }
  }
  // The three must be zero together or nonzero together. First block 1, last block 4 and used
  // blocks 0 contradict each other, while 0, 0, 0 is an empty table.
  if ((header_.first_block == 0) != (header_.used_blocks == 0) ||
      (header_.last_block == 0) != (header_.used_blocks == 0)) {
    Damaged(FindingKind::kHeaderCounts,
            "erster Block (" + NumberText(header_.first_block) + "), letzter Block (" +
                NumberText(header_.last_block) + ") und Zahl belegter Blöcke (" +
                NumberText(header_.used_blocks) + ") im Kopf widersprechen sich");
  }
  if (auto why = damage::MaxBlocksMismatch(header_.file_blocks, header_.max_blocks)) {
    Damaged(FindingKind::kMaxBlocks, *why);
  }
  // The two flag bytes are passed one at a time, with 0 for the other, so each gets a finding of
  // its own. The dereference relies on a text coming back for a nonzero flag.
  if (header_.modified_flags1 != 0) {
    findings_.Add(FindingKind::kRebuildRequired, path_,
                  *damage::RebuildRequired(path_, header_.modified_flags1, 0));
  }
  if (header_.modified_flags2 != 0) {
    findings_.Add(FindingKind::kRebuildRequired, path_,
                  *damage::RebuildRequired(path_, 0, header_.modified_flags2));
  }
}

// Always leaves a full block in `bytes`, even at the end of the file. Callers must look at
// `present` to tell stored bytes from padding: a block starting 100 bytes before the end has
// `present` 100.
Status TableChecker::ReadBlock(uint16_t number, std::vector<uint8_t>* bytes, uint64_t* present) {
  const uint64_t offset = header_.BlockOffset(number);
  *present = offset < file_size_ ? std::min<uint64_t>(header_.block_size, file_size_ - offset) : 0;
  bytes->resize(header_.block_size);
  size_t got = 0;
  PX_RETURN_IF_ERROR(ReadPadded(*file_, offset, *bytes, &got));
  // The block number enters the decryption, so the bytes only make sense under the number they
  // were read for.
  if (header_.encrypted()) cipher::DecryptBlock(*bytes, header_.encryption_key, number);
  return Status::Ok();
}

// Follows the `next` links from the header's first block. Every early Ok leaves chain_complete_
// false, which later keeps CheckLostBlocks and the index check from drawing conclusions from half
// a chain.
Status TableChecker::WalkChain() {
  std::vector<uint8_t> bytes;
  uint16_t previous = 0;
  uint16_t number = header_.first_block;
  // Every pass marks a new block, so the walk ends after file_blocks passes.
  while (number != 0) {
    if (!ChainMayEnter(previous, number)) return Status::Ok();
    // Marked before reading, so that a block naming itself as successor is caught on the next pass
    // and a damaged block does not count as lost.
    state_[number] = kInChain;
    ChainBlockHeader block;
    PX_RETURN_IF_ERROR(ReadChainBlock(number, &bytes, &block));
    if (!block.links_readable) return Status::Ok();
    // The first block is expected to name 0. A wrong back link is reported only, since the way
    // forward depends on `next` alone.
    if (block.prev != previous) {
      Damaged(FindingKind::kChainLink,
              "Block " + NumberText(number) + " nennt Block " + NumberText(block.prev) +
                  " als Vorgänger, erwartet war Block " + NumberText(previous));
    }
    AddToChain(number, bytes, block.record_count);
    previous = number;
    number = block.next;
  }
  // Also reached when the header names no first block: the empty chain is complete and is compared
  // with the header as ending at block 0.
  chain_complete_ = true;
  CheckChainAgainstHeader(previous);
  return Status::Ok();
}

// The range is tested before the mark, because state_ has no slot beyond file_blocks. With 5
// blocks, a link to 9 is refused here and never used as an index.
bool TableChecker::ChainMayEnter(uint16_t previous, uint16_t number) {
  if (number > header_.file_blocks) {
    // A first block outside the file is a header count, reported there.
    if (previous != 0) {
      Damaged(FindingKind::kChainPointer, "Block " + NumberText(previous) + " verweist auf Block " +
                                              NumberText(number) + " außerhalb der Datei (" +
                                              NumberText(header_.file_blocks) + " Blöcke)");
    }
    return false;
  }
  if (state_[number] == kInChain) {
    Damaged(FindingKind::kChainLoop, "die Blockkette kehrt von Block " + NumberText(previous) +
                                         " zu Block " + NumberText(number) + " zurück");
    return false;
  }
  return true;
}

// Returns an error only when reading fails. Damage becomes a finding, and `block` tells the walk
// whether it can go on.
Status TableChecker::ReadChainBlock(uint16_t number, std::vector<uint8_t>* bytes,
                                    ChainBlockHeader* block) {
  uint64_t present = 0;
  PX_RETURN_IF_ERROR(ReadBlock(number, bytes, &present));
  auto parsed =
      DataBlock::Parse(*bytes, header_.record_size, header_.block_size, present, number, path_);
  if (parsed.ok()) {
    block->next = parsed->next;
    block->prev = parsed->prev;
    block->record_count = parsed->record_count;
    return Status::Ok();
  }
  findings_.Add(FindingKind::kBlockDamaged, path_, parsed.status().message());
  // Below this size the links could come from padding, and a padded link must not be followed or
  // taken for the end of the chain.
  if (present < DataBlock::kHeaderSize) {
    block->links_readable = false;
    return Status::Ok();
  }
  // The links are still readable; only this block's records are lost.
  counts_known_ = false;
  // The block starts with two little-endian 16-bit numbers, the successor at offset 0 and the
  // predecessor at offset 2.
  block->next = LoadLe16(bytes->data());
  block->prev = LoadLe16(bytes->data() + 2);
  return Status::Ok();
}

// Damaged blocks are appended too, with count 0 and an empty key, so that the length of the chain
// still matches the blocks walked.
void TableChecker::AddToChain(uint16_t number, const std::vector<uint8_t>& bytes,
                              uint32_t record_count) {
  std::span<const uint8_t> first_key;
  if (key_order_ && record_count > 0) {
    // A view into the walk's buffer, which the next ReadBlock overwrites. The key fields lead the
    // record, so the first record's key directly follows the block header.
    first_key = std::span(bytes).subspan(DataBlock::kHeaderSize, key_order_->key_length());
  }
  CheckRecords(number, bytes, record_count);
  chain_.Append(number, record_count, first_key);
  records_ += record_count;
}

// Meaningful only for a chain walked to its end; after an abort the last block and the length
// would differ from the header for that reason alone.
void TableChecker::CheckChainAgainstHeader(uint16_t last_walked) {
  if (last_walked != header_.last_block) {
    Damaged(FindingKind::kChainEnd, "die Blockkette endet bei Block " + NumberText(last_walked) +
                                        ", der Kopf nennt Block " + NumberText(header_.last_block) +
                                        " als letzten");
  }
  if (chain_.size() != header_.used_blocks) {
    Damaged(FindingKind::kUsedBlocks, "die Blockkette hat " + NumberText(chain_.size()) +
                                          " Blöcke, der Kopf nennt " +
                                          NumberText(header_.used_blocks) + " belegte");
  }
  if (counts_known_ && records_ != header_.num_records) {
    Damaged(FindingKind::kRecordCount, "die Blöcke enthalten " + NumberText(records_) +
                                           " Datensätze, der Kopf nennt " +
                                           NumberText(header_.num_records));
  }
}

// Builds codec_ in every case, with a null blob source when there are no blob fields, no .MB or
// one that cannot be opened.
void TableChecker::OpenCodec() {
  const bool has_blob_fields =
      std::any_of(header_.fields.begin(), header_.fields.end(),
                  [](const FieldDescriptor& field) { return IsBlobType(field.type); });
  if (has_blob_fields) OpenBlobFile();
  codec_ = MakeCodec(blobs_.get());
}

std::unique_ptr<RecordCodec> TableChecker::MakeCodec(BlobSource* blobs) const {
  const CodePage& code_page = CodePage::ForNumberOrFallback(header_.code_page);
  std::vector<std::string> names;
  for (const FieldDescriptor& field : header_.fields) {
    names.push_back(code_page.ToUtf8(field.raw_name));
  }
  return std::make_unique<RecordCodec>(header_.fields, std::move(names), code_page, path_, blobs);
}

void TableChecker::OpenBlobFile() {
  // Without a .MB the codec answers as the reader does: a value that needs
  // it cannot be read.
  blob_path_ = CompanionFiles::FindOne(env_, path_, ".mb");
  if (!blob_path_.empty()) {
    auto opened = BlobFile::Open(env_, blob_path_, OpenMode::kRead, header_.encryption_key);
    if (!opened.ok()) {
      // Every reader refuses the table then; one finding says why.
      findings_.Add(FindingKind::kBlobDamaged, blob_path_, opened.status().message());
      return;
    }
    blobs_ = std::move(opened.value());
  }
  check_blobs_ = true;
}

// Relies on `count` fitting the block, which holds because it comes from a successful
// DataBlock::Parse or is 0.
void TableChecker::CheckRecords(uint16_t number, const std::vector<uint8_t>& bytes,
                                uint32_t count) {
  for (uint32_t slot = 0; slot < count; ++slot) {
    // Records lie back to back after the block header: with a record size of 40, slot 2 starts 80
    // bytes behind it.
    const std::span<const uint8_t> record(
        bytes.data() + DataBlock::kHeaderSize + size_t{slot} * header_.record_size,
        header_.record_size);
    if (keys_) {
      if (auto problem = keys_->Next(number, slot, record)) Damaged(problem->kind, problem->why);
    }
    const Status values = damage::CheckValues(*codec_, header_.fields, record);
    if (!values.ok()) {
      findings_.Add(FindingKind::kValueDamaged, path_, values.message());
    }
    if (check_blobs_) {
      const Status readable = damage::CheckBlobValues(*codec_, header_.fields, record);
      if (!readable.ok()) {
        // Without a .MB there is no file to blame, so the finding names the table itself.
        findings_.Add(FindingKind::kBlobDamaged, blob_path_.empty() ? path_ : blob_path_,
                      readable.message());
      }
    }
  }
}

// Free blocks are linked by `next` only, so there is no back link to compare. Each early return
// leaves free_complete_ false, and marking every block bounds the walk.
Status TableChecker::WalkFreeList() {
  std::vector<uint8_t> bytes;
  uint16_t number = header_.first_free_block;
  for (bool first = true; number != 0; first = false) {
    if (number > header_.file_blocks) {
      // A first free block outside the file is a header count, reported there.
      if (!first) {
        Damaged(FindingKind::kFreeList, "die Liste freier Blöcke verweist auf Block " +
                                            NumberText(number) + " außerhalb der Datei");
      }
      return Status::Ok();
    }
    // Stops here because this block's `next` belongs to the block chain; following it would report
    // the chain's remaining blocks one after another.
    if (state_[number] == kInChain) {
      Damaged(FindingKind::kFreeInChain,
              "Block " + NumberText(number) +
                  " steht in der Blockkette und in der Liste freier Blöcke");
      return Status::Ok();
    }
    if (state_[number] == kFree) {
      Damaged(FindingKind::kFreeList,
              "die Liste freier Blöcke kehrt zu Block " + NumberText(number) + " zurück");
      return Status::Ok();
    }
    state_[number] = kFree;
    uint64_t present = 0;
    PX_RETURN_IF_ERROR(ReadBlock(number, &bytes, &present));
    // The link would be padding, so the list cannot be followed any further.
    if (present < DataBlock::kHeaderSize) {
      Damaged(FindingKind::kFreeList,
              "der freie Block " + NumberText(number) + " fehlt in der Datei");
      return Status::Ok();
    }
    // The signed number at offset 4 of an empty block is minus one record size, for example -40
    // for records of 40 bytes. Anything else is reported, but the link is still followed.
    if (LoadLeS16(bytes.data() + 4) != -static_cast<int32_t>(header_.record_size)) {
      Damaged(FindingKind::kFreeList, "der freie Block " + NumberText(number) + " ist nicht leer");
    }
    number = LoadLe16(bytes.data());
  }
  free_complete_ = true;
  return Status::Ok();
}

void TableChecker::CheckLostBlocks() {
  // Only when both lists are whole: a broken one leaves blocks unreached
  // that are not lost.
  if (!chain_complete_ || !free_complete_) return;
  // Blocks the header claims beyond the end of the file are left out; CheckHeaderCounts has
  // already reported them.
  const uint64_t last = std::min<uint64_t>(header_.file_blocks, present_blocks_);
  std::vector<uint16_t> lost;
  // The counter is wider than a block number: with 65535 as the last block, a 16-bit counter would
  // wrap to 0 and never end the loop.
  for (uint64_t n = 1; n <= last; ++n) {
    if (state_[n] == kUnseen) lost.push_back(static_cast<uint16_t>(n));
  }
  if (lost.empty()) return;
  Damaged(FindingKind::kLostBlock, damage::LostBlocks(lost, kLostBlocksListed));
}

// A table without a key must have no .PX and a keyed one must have one; only the second case goes
// on to the index's content.
Status TableChecker::CheckIndex() {
  const std::string index_path = CompanionFiles::FindOne(env_, path_, ".px");
  if (!header_.keyed()) {
    if (!index_path.empty()) {
      findings_.Add(FindingKind::kIndexUnexpected, index_path,
                    "Der Primärindex '" + index_path + "' gehört nicht zur Tabelle '" + path_ +
                        "', die keinen Schlüssel hat.");
    }
    return Status::Ok();
  }
  if (index_path.empty()) {
    findings_.Add(FindingKind::kIndexMissing, path_, damage::IndexMissing(path_));
    return Status::Ok();
  }
  // With an incomplete chain or an unknown count, the checker gets null and nullopt, so a fault in
  // the table is not reported again as one of the index.
  const bool chain_known = chain_complete_ && counts_known_;
  PrimaryIndexChecker index(header_, chain_known ? &chain_ : nullptr,
                            chain_known ? std::optional<uint64_t>(records_) : std::nullopt,
                            findings_);
  // Counts the findings on the index's structure, so that comparing before and after shows whether
  // PrimaryIndexChecker added any.
  auto index_findings = [this] {
    size_t count = 0;
    for (FindingKind kind : {FindingKind::kIndexHeader, FindingKind::kIndexTree,
                             FindingKind::kIndexChain, FindingKind::kIndexLeaves}) {
      count += findings_.Count(kind);
    }
    return count;
  };
  const size_t before = index_findings();
  PX_RETURN_IF_ERROR(index.Check(env_, index_path));
  // Only an index without new findings is loaded, otherwise the same damage would be reported
  // twice.
  if (index_findings() == before) {
    // What the write side loads before a post, it must be able to load: its
    // refusal is a finding, in its words.
    auto file = env_.Open(index_path, OpenMode::kRead);
    if (!file.ok()) return file.status();
    auto tree = IndexTree::Load(**file, index_path, header_);
    if (!tree.ok()) findings_.Add(FindingKind::kIndexTree, index_path, tree.status().message());
  }
  if (options_.index_counter_offset && index.sync_counter()) {
    // The cast takes the difference modulo 256, so a counter that has wrapped still compares
    // correctly: index 3 and table 250 give -247, which becomes 9.
    const uint8_t offset = static_cast<uint8_t>(*index.sync_counter() - header_.change_count1);
    if (offset != *options_.index_counter_offset) {
      findings_.Add(FindingKind::kIndexCounter, index_path,
                    "Der Primärindex '" + index_path +
                        "' ist nicht mehr im Takt mit der Tabelle: "
                        "sein Zähler (" +
                        Hex(IndexHeader::kSyncCounterOffset) + " = " +
                        NumberText(*index.sync_counter()) + ") liegt " + NumberText(offset) +
                        " statt " + NumberText(*options_.index_counter_offset) +
                        " über dem der Tabelle (" + Hex(TableHeader::kChangeCount1At) + " = " +
                        NumberText(header_.change_count1) + ").");
    }
  }
  return Status::Ok();
}

// A table without a .VAL is fine. Findings name the .VAL, and damage is kept apart from a file
// that is intact but belongs to another state of the table.
Status TableChecker::CheckValidity() {
  const std::string val_path = CompanionFiles::FindOne(env_, path_, ".val");
  if (val_path.empty()) return Status::Ok();
  auto opened = env_.Open(val_path, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  auto size = opened.value()->Size();
  if (!size.ok()) return size.status();
  auto damaged = [&](const std::string& why) {
    findings_.Add(FindingKind::kValidityDamaged, val_path,
                  "Die Gültigkeitsprüfungen '" + val_path + "' sind beschädigt: " + why + ".");
  };
  // Tested before the buffer is allocated, since the size comes straight from the file system.
  if (size.value() > ValidityChecks::kMaxFileSize) {
    damaged("die Datei ist unplausibel groß");
    return Status::Ok();
  }
  std::vector<uint8_t> bytes(size.value());
  size_t present = 0;
  PX_RETURN_IF_ERROR(ReadPadded(*opened.value(), 0, bytes, &present));
  // Cuts off the padding, so that the parser sees just the bytes the file holds.
  bytes.resize(present);
  auto stale = [&](const std::string& why) {
    findings_.Add(FindingKind::kValidityStale, val_path,
                  "Die Gültigkeitsprüfungen '" + val_path +
                      "' gehören nicht zum jetzigen Stand "
                      "der Tabelle: " +
                      why + ".");
  };
  // Every reader parses the file as this does: what it refuses is damage,
  // whatever else the file's header says.
  const std::unique_ptr<RecordCodec> codec = MakeCodec(nullptr);
  const CodePage& code_page = CodePage::ForNumberOrFallback(header_.code_page);
  auto parsed = ValidityChecks::Parse(bytes, header_, *codec, code_page, val_path);
  if (!parsed.ok()) {
    findings_.Add(FindingKind::kValidityDamaged, val_path, parsed.status().message());
    return Status::Ok();
  }
  // A stale counter ends the check, so the version comparison below does not add a second finding
  // for the same outdated file.
  if (parsed->stale()) {
    stale("ihr Zähler ist " + NumberText(parsed->change_count()) + ", der der Tabelle (" +
          Hex(TableHeader::kChangeCount2At) + ") " + NumberText(header_.change_count2));
    return Status::Ok();
  }
  // Level 3 files carry version 1 whatever the table's level.
  if (header_.level >= TableLevel::k4 && parsed->version() != header_.version_id) {
    stale("sie nennen die Versionskennung " + Hex(parsed->version()) + ", die Tabelle " +
          Hex(header_.version_id));
  }
  return Status::Ok();
}

// The change counter of the .DB header as the file holds it; nullopt when
// the file cannot be read or is shorter than a header's fixed part.
std::optional<uint8_t> ReadChangeCounter(Env& env, const std::string& db_path) {
  // Decodes only the fixed part and checks neither layout nor password; the counter is usable even
  // if the rest of the header is not.
  auto file = env.Open(db_path, OpenMode::kRead);
  if (!file.ok()) return std::nullopt;
  std::vector<uint8_t> fixed(TableHeader::kMinimumBytes);
  size_t present = 0;
  // A short file is padded to the full size, so the read alone can succeed; only `present` shows
  // that bytes were missing.
  if (!ReadPadded(*file.value(), 0, fixed, &present).ok() || present != fixed.size()) {
    return std::nullopt;
  }
  return TableHeader::Decode(fixed).change_count1;
}

}  // namespace

StatusOr<std::vector<Finding>> CheckTable(Env& env, const std::string& db_path,
                                          const CheckOptions& options) {
  // The table the engine would open under that name: a Windows path, or
  // other letter case than the files'.
  auto resolved = env.MapPath(db_path);
  if (!resolved.ok()) return resolved.status();
  // Holds a reference to `options`, which is fine here because the checker ends with this call.
  TableChecker checker(env, resolved.value(), options);
  return checker.Run();
}

// Takes no lock itself: the two counters are read one after the other, so they belong together
// only if no post runs in between. Any failure gives nullopt, which as an option means that the
// counters are not compared.
std::optional<uint8_t> ReadIndexCounterOffset(Env& env, const std::string& db_path) {
  const std::string index_path = CompanionFiles::FindOne(env, db_path, ".px");
  if (index_path.empty()) return std::nullopt;
  const std::optional<uint8_t> table_counter = ReadChangeCounter(env, db_path);
  if (!table_counter) return std::nullopt;
  auto file = env.Open(index_path, OpenMode::kRead);
  if (!file.ok()) return std::nullopt;
  uint8_t index_counter = 0;
  size_t got = 0;
  const Status read =
      file.value()->ReadAt(IndexHeader::kSyncCounterOffset, {&index_counter, 1}, &got);
  if (!read.ok() || got != 1) return std::nullopt;
  // Must be the same calculation as in CheckIndex, modulo 256, or an unchanged table would be
  // reported as out of step.
  return static_cast<uint8_t>(index_counter - *table_counter);
}

}  // namespace px
