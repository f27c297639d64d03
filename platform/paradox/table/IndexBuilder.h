#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/IndexHeader.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/PrimaryIndex.h"

namespace px {

// How a table's .PX is laid out.
struct IndexLayout {
  std::vector<FieldDescriptor> key_fields;  // the table's leading fields
  uint32_t block_size = 2048;               // the .PX's own, independent of the table's
  uint8_t version_id = 0x0C;                // the table's version byte
  uint8_t sort_order_id = 0;                // the table's sort-order byte
  uint8_t sync_counter = 0;                 // follows the table's change counter
  uint32_t encryption_key = 0;              // 0: blocks are written plain
  std::string raw_table_name;               // "<base>.PX", in the table's code page
};

// Builds a primary index bottom-up from the data blocks of a table in chain
// order: one lowest-level entry per block (its first key, its number, its
// record count), upper levels from the first keys of the blocks below, up to
// a single root. Lowest-level blocks are written as they fill; the upper
// levels, one entry per lowest-level block, are built by Finish(). Blocks are
// numbered and chained in the order they are written, so the root is last.
//
// An entry's count is a flipped 16-bit number. What BDE stores for more than
// 32767 records below an entry is unknown, so no block below the root is
// allowed to cover more: a block is closed early when the next entry would
// take it over. A table too large for a root of such entries is refused.
class IndexBuilder {
 public:
  static constexpr uint32_t kMaxCount = 32767;

  // Entries a block holds for keys of `key_length` bytes.
  static uint32_t EntriesPerBlock(uint32_t block_size, size_t key_length);
  // The smallest block size, from `preferred` up to 32 KiB, that holds at
  // least two entries (a tree needs them to narrow); 0 when none does.
  static uint32_t BlockSizeFor(size_t key_length, uint32_t preferred);

  // Writes into `file` (empty, or to be overwritten whole); `path` names it in
  // messages. kInvalidValue when the layout cannot hold two entries a block.
  static StatusOr<IndexBuilder> Start(File& file, std::string path, IndexLayout layout);

  // The entry of the next data block in chain order. Blocks without records
  // get no entry. kInvalidValue for a count no entry can hold.
  Status Add(std::span<const uint8_t> first_key, uint16_t data_block, uint32_t record_count);
  // Every block of a table's chain (Table::chain()), for a rebuild.
  Status AddChain(const BlockChain& chain);
  // Writes the upper levels and the header. Syncing is the caller's.
  Status Finish();

  // After Finish.
  uint8_t levels() const { return levels_; }
  uint16_t root_block() const { return root_; }
  uint16_t blocks() const { return blocks_written_; }
  uint32_t entries() const { return entries_; }

 private:
  struct Entry {
    std::vector<uint8_t> key;
    uint16_t child = 0;
    uint32_t count = 0;
  };
  // One block being filled.
  struct OpenBlock {
    std::vector<Entry> entries;
    uint32_t count = 0;  // records below
  };

  IndexBuilder(File& file, std::string path, IndexLayout layout, size_t key_length);

  Status Refuse(const std::string& why) const;
  bool Fits(const OpenBlock& block, uint32_t count) const;
  // Writes `block` as the next block of the file; `last` ends the chain.
  Status WriteBlock(const OpenBlock& block, bool last, uint16_t* number);
  Status WriteHeader();

  File* file_;
  std::string path_;
  IndexLayout layout_;
  size_t key_length_;
  uint32_t capacity_;
  bool finished_ = false;

  OpenBlock leaf_;                   // lowest level, being filled
  std::vector<Entry> second_level_;  // one per written lowest-level block
  uint16_t blocks_written_ = 0;
  uint32_t entries_ = 0;
  uint8_t levels_ = 0;
  uint16_t root_ = 1;
};

}  // namespace px
