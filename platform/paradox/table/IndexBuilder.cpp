/*
 * Builds a primary index in one forward pass. Add gathers one entry per data block in an open
 * lowest-level block and writes that block once the next entry does not fit; Finish writes the
 * open block, the upper levels and, at the very end, the header. The calls therefore run Start,
 * then Add or AddChain in chain order, then Finish once. WriteBlock derives a block's number,
 * chain links and file offset from the one counter blocks_written_, so the order of writing is the
 * order in the file.
 */
#include "platform/paradox/table/IndexBuilder.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DataBlock.h"

namespace px {
namespace {

constexpr size_t kEntryTail = IndexHeader::kEntryTail;
constexpr uint32_t kMaxBlockSize = IndexHeader::kMaxBlockSize;
constexpr uint16_t kHeaderSize = IndexHeader::kNewHeaderSize;

}  // namespace

// Counts whole entries behind the block header. With a 6-byte header, 4-byte keys and a 6-byte
// tail, a 2048-byte block holds 2042 / 10 = 204. The early return also keeps the unsigned
// subtraction from wrapping.
uint32_t IndexBuilder::EntriesPerBlock(uint32_t block_size, size_t key_length) {
  if (block_size <= DataBlock::kHeaderSize) return 0;
  return static_cast<uint32_t>((block_size - DataBlock::kHeaderSize) / (key_length + kEntryTail));
}

// Doubling keeps a multiple of 1024 a multiple of 1024, as Start demands. Keys of 600 bytes fit
// once into 1024 (1018 / 606), so 2048 is tried, holds three and is returned.
uint32_t IndexBuilder::BlockSizeFor(size_t key_length, uint32_t preferred) {
  for (uint32_t size = std::max<uint32_t>(preferred, 1024); size <= kMaxBlockSize; size *= 2) {
    if (EntriesPerBlock(size, key_length) >= 2) return size;
  }
  return 0;
}

StatusOr<IndexBuilder> IndexBuilder::Start(File& file, std::string path, IndexLayout layout) {
  size_t key_length = 0;
  for (const FieldDescriptor& f : layout.key_fields) key_length += f.length;
  IndexBuilder builder(file, std::move(path), std::move(layout), key_length);
  const uint32_t size = builder.layout_.block_size;
  // A block size of 0 passes the modulo test but gives a capacity of 0, so the last condition
  // still refuses it.
  if (builder.layout_.key_fields.empty() || size % 1024 != 0 || size > kMaxBlockSize ||
      builder.capacity_ < 2) {
    return Status(StatusCode::kInvalidValue, "Der Primärindex '" + builder.path_ +
                                                 "' kann mit Blöcken von " + std::to_string(size) +
                                                 " Bytes nicht gebaut werden.");
  }
  return builder;
}

// capacity_ reads the member layout_, since the parameter has been moved from by then; layout_
// must stay declared before capacity_ in the class.
IndexBuilder::IndexBuilder(File& file, std::string path, IndexLayout layout, size_t key_length)
    : file_(&file),
      path_(std::move(path)),
      layout_(std::move(layout)),
      key_length_(key_length),
      capacity_(EntriesPerBlock(layout_.block_size, key_length)) {}

Status IndexBuilder::Refuse(const std::string& why) const {
  return Status(StatusCode::kInvalidValue,
                "Der Primärindex '" + path_ + "' kann nicht gebaut werden: " + why + ".");
}

bool IndexBuilder::Fits(const OpenBlock& block, uint32_t count) const {
  return block.entries.size() < capacity_ && block.count + count <= kMaxCount;
}

Status IndexBuilder::Add(std::span<const uint8_t> first_key, uint16_t data_block,
                         uint32_t record_count) {
  if (finished_) return Refuse("der Index ist schon abgeschlossen");
  if (record_count == 0) return Status::Ok();
  if (first_key.size() < key_length_) return Refuse("ein Schlüssel ist zu kurz");
  if (data_block == 0 || record_count > kMaxCount) {
    return Refuse("Block " + std::to_string(data_block) + " mit " + std::to_string(record_count) +
                  " Datensätzen");
  }
  // The block is written when the next entry arrives, not when it fills up, so the last one is
  // still open in Finish, which decides whether it is the root. After 32000 records, a data block
  // with 1000 more closes it, as 33000 exceeds kMaxCount.
  if (!leaf_.entries.empty() && !Fits(leaf_, record_count)) {
    uint16_t number = 0;
    PX_RETURN_IF_ERROR(WriteBlock(leaf_, /*last=*/false, &number));
    second_level_.push_back({leaf_.entries.front().key, number, leaf_.count});
    leaf_ = OpenBlock();
  }
  leaf_.entries.push_back({std::vector<uint8_t>(first_key.begin(), first_key.begin() + key_length_),
                           data_block, record_count});
  leaf_.count += record_count;
  return Status::Ok();
}

Status IndexBuilder::AddChain(const BlockChain& chain) {
  for (const ChainBlock& block : chain) {
    if (block.record_count > 0 && block.first_key.size() < key_length_) {
      return Refuse("zu Block " + std::to_string(block.number) + " fehlt der erste Schlüssel");
    }
    PX_RETURN_IF_ERROR(Add(block.first_key, block.number, block.record_count));
  }
  return Status::Ok();
}

Status IndexBuilder::WriteBlock(const OpenBlock& block, bool last, uint16_t* number) {
  if (blocks_written_ == 0xFFFF) return Refuse("mehr als 65535 Indexblöcke");
  *number = ++blocks_written_;
  const size_t entry_size = key_length_ + kEntryTail;
  std::vector<uint8_t> bytes(layout_.block_size, 0);
  // Numbers run from 1 without gaps, so the neighbours are number - 1 and number + 1. Block 1 gets
  // predecessor 0, meaning none. A block written with last unset must be followed by another.
  DataBlock::EncodeHeader(
      last ? 0 : static_cast<uint16_t>(*number + 1), static_cast<uint16_t>(*number - 1),
      static_cast<uint32_t>(block.entries.size()), static_cast<uint32_t>(entry_size),
      std::span<uint8_t, DataBlock::kHeaderSize>(bytes.data(), 6));
  uint8_t* out = bytes.data() + DataBlock::kHeaderSize;
  for (const Entry& entry : block.entries) {
    std::copy(entry.key.begin(), entry.key.end(), out);
    uint8_t* tail = out + key_length_;
    EncodeFlippedInt(entry.child, {tail, 2});
    EncodeFlippedInt(entry.count, {tail + 2, 2});
    EncodeFlippedInt(0, {tail + 4, 2});
    out += entry_size;
  }
  entries_ += static_cast<uint32_t>(block.entries.size());
  if (layout_.encryption_key != 0) cipher::EncryptBlock(bytes, layout_.encryption_key, *number);
  return file_->WriteAt(kHeaderSize + uint64_t{*number - 1u} * layout_.block_size, bytes);
}

Status IndexBuilder::Finish() {
  if (finished_) return Refuse("der Index ist schon abgeschlossen");
  // Set before the first write: a Finish that failed part way has used up block numbers and cannot
  // be repeated.
  finished_ = true;
  if (leaf_.entries.empty()) {
    levels_ = 0;  // an empty table's index has no blocks
    return WriteHeader();
  }
  levels_ = 1;
  if (second_level_.empty()) {
    PX_RETURN_IF_ERROR(WriteBlock(leaf_, /*last=*/true, &root_));
    return WriteHeader();
  }
  uint16_t number = 0;
  PX_RETURN_IF_ERROR(WriteBlock(leaf_, /*last=*/false, &number));
  second_level_.push_back({leaf_.entries.front().key, number, leaf_.count});
  leaf_ = OpenBlock();

  // Each pass closes one level. A level whose entries fit one block gets the
  // root, which alone may cover more than kMaxCount records.
  std::vector<Entry> level = std::move(second_level_);
  while (true) {
    ++levels_;
    // Say 204 entries fit and 500 lowest-level blocks cover 3000 records apiece. Ten of them make
    // 30000 and an eleventh would pass kMaxCount, so this level takes 50 blocks, and the next pass
    // puts their entries into a root on level 3.
    if (level.size() <= capacity_) {
      OpenBlock root;
      root.entries = std::move(level);
      PX_RETURN_IF_ERROR(WriteBlock(root, /*last=*/true, &root_));
      return WriteHeader();
    }
    const size_t entries_below = level.size();
    std::vector<Entry> above;
    OpenBlock block;
    for (Entry& entry : level) {
      if (!block.entries.empty() && !Fits(block, entry.count)) {
        PX_RETURN_IF_ERROR(WriteBlock(block, /*last=*/false, &number));
        above.push_back({block.entries.front().key, number, block.count});
        block = OpenBlock();
      }
      block.count += entry.count;
      block.entries.push_back(std::move(entry));
    }
    PX_RETURN_IF_ERROR(WriteBlock(block, /*last=*/false, &number));
    above.push_back({block.entries.front().key, number, block.count});
    // Every block of this pass took just one entry, so further passes would not get narrower
    // either.
    if (above.size() == entries_below) {
      return Status(StatusCode::kUnsupported, "Der Primärindex '" + path_ +
                                                  "' kann so viele Datensätze nicht fassen; "
                                                  "größere Indexblöcke würden helfen.");
    }
    level = std::move(above);
  }
}

Status IndexBuilder::WriteHeader() {
  IndexHeader h = IndexHeader::New(layout_.key_fields, layout_.version_id, layout_.raw_table_name);
  const uint16_t blocks = blocks_written_;
  h.block_size = layout_.block_size;
  h.entry_count = entries_;
  h.used_blocks = blocks;
  h.file_blocks = blocks;
  // Numbering without gaps makes the last block equal to the block count. Without blocks both ends
  // are 0, while root_ keeps its initial 1.
  h.first_block = blocks ? 1 : 0;
  h.last_block = blocks;
  h.unknown12 = IndexHeader::NewUnknown12(entries_ != 0);
  h.root_block = root_;
  h.levels = levels_;
  h.encryption_key = layout_.encryption_key;
  h.sort_order_id = layout_.sort_order_id;
  h.sync_counter = layout_.sync_counter;
  h.max_blocks = blocks;
  return file_->WriteAt(0, h.Encode());
}

}  // namespace px
