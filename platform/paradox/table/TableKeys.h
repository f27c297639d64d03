#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/table/ChainEditor.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

// A record's place in the chain: the block's index in the chain and the
// slot in it; `found` when a record with the key sought is there.
struct RecordPlace {
  size_t chain_index = 0;
  uint32_t slot = 0;
  bool found = false;
};

// The keys of a table as its posts use them: where a record is or would go,
// the ordinal that follows from its place, the hash of its record lock and
// its autoincrement value.
class TableKeys {
 public:
  TableKeys(WriterHost& table, TableStructure& structure) : table_(table), structure_(structure) {}

  // Learns key fields, order and autoincrement field from the header, for
  // every state of the table a post works on.
  void Learn();
  // Null for a table without key, whose records grow at its end.
  const KeyOrder* order() const { return order_ ? &*order_ : nullptr; }
  size_t key_length() const { return key_length_; }

  std::span<const uint8_t> KeyOf(std::span<const uint8_t> record) const;
  uint32_t LockHash(std::span<const uint8_t> record) const;
  // A blank autoincrement field gets the next value when `fill_blank`; a
  // higher value of the record's own raises the header's.
  void AssignAutoIncrement(std::vector<uint8_t>& record, bool fill_blank);

  // Where `key` is or would go, found through the chain's first keys.
  Status Find(ChainEditor& editor, std::span<const uint8_t> key, RecordPlace* place) const;
  // Where the record read as `record` at `ordinal` is now; Gone() when it is no more.
  Status FindRecord(ChainEditor& editor, uint64_t ordinal, std::span<const uint8_t> record,
                    RecordPlace* place);
  uint64_t OrdinalOf(size_t chain_index, uint32_t slot) const;
  // The records before each block, again from the block at `chain_index` on.
  void RecountFrom(size_t chain_index);

  Status KeyViolation() const;
  Status Gone() const;

 private:
  Status CheckOrder(ChainEditor& editor, size_t chain_index) const;
  Status FindUnkeyed(uint64_t ordinal, std::span<const uint8_t> record, RecordPlace* place);

  WriterHost& table_;
  TableStructure& structure_;
  std::optional<KeyOrder> order_;
  size_t key_length_ = 0;
  std::optional<size_t> auto_increment_field_;
};

}  // namespace px
