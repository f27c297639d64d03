/*
 * Finds where a record is, or belongs, in the table's block chain, and derives from the header
 * what the search needs. Learn has to run first: later calls rely on its key length, key order and
 * auto-increment field. In a keyed table FindRecord picks a block by first key and then searches
 * inside it; otherwise it compares whole records, starting at the given ordinal. Both ways give a
 * chain index and slot, which OrdinalOf turns into an ordinal through the running totals that
 * RecountFrom maintains.
 */
#include "platform/paradox/table/TableKeys.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/table/Record.h"
#include "platform/paradox/table/WriteRefusals.h"
#include "platform/paradox/text/SortOrder.h"

namespace px {

// Has to run again when the header's fields or key change, since the results are kept rather than
// looked up. Key fields are the leading ones: lengths 4 and 10 give a key of 14 bytes.
void TableKeys::Learn() {
  const TableHeader& header = structure_.header;
  const std::vector<FieldDescriptor> key_fields(header.fields.begin(),
                                                header.fields.begin() + header.key_field_count);
  key_length_ = 0;
  for (const FieldDescriptor& field : key_fields) key_length_ += field.length;
  auto_increment_field_.reset();
  for (size_t i = 0; i < header.fields.size(); ++i) {
    if (header.fields[i].type == FieldType::kAutoIncrement) auto_increment_field_ = i;
  }
  if (header.keyed()) {
    order_.emplace(key_fields, SortOrder::ForName(header.sort_order_name));
  } else {
    // FindRecord takes a missing order as the sign of an unkeyed table.
    order_.reset();
  }
}

// Changes the record in place and the counter in the header held in memory. With 7 as the last
// value, a blank field becomes 8 if `fill_blank` is set; a record bringing its own 50 raises the
// counter to 50, so the next blank gets 51.
void TableKeys::AssignAutoIncrement(std::vector<uint8_t>& record, bool fill_blank) {
  if (!auto_increment_field_) return;
  const FieldDescriptor& field = structure_.header.fields[*auto_increment_field_];
  std::span<uint8_t> bytes(record.data() + field.offset, 4);
  uint32_t& last = structure_.header.auto_increment;  // the highest value given out
  if (AllZero(bytes)) {
    // At the largest positive 32-bit value the field stays blank instead of wrapping round.
    if (!fill_blank || last >= 0x7FFFFFFF) return;
    EncodeFlippedInt(static_cast<int64_t>(last) + 1, bytes);
    ++last;
    return;
  }
  const int64_t value = DecodeFlippedInt(bytes);
  if (value > 0 && static_cast<uint64_t>(value) > last) last = static_cast<uint32_t>(value);
}

Status TableKeys::KeyViolation() const {
  return Status(StatusCode::kKeyViolation,
                "Schlüsselverletzung: In der Tabelle '" + table_.path() +
                    "' gibt es bereits einen Datensatz mit diesem Schlüssel.");
}

Status TableKeys::Gone() const {
  return Status(StatusCode::kRecordNotFound,
                "Der Datensatz ist in der Tabelle '" + table_.path() +
                    "' nicht vorhanden; vielleicht hat ein anderes Programm ihn gelöscht oder "
                    "seinen Schlüssel geändert.");
}

std::span<const uint8_t> TableKeys::KeyOf(std::span<const uint8_t> record) const {
  return record.first(key_length_);
}

uint32_t TableKeys::LockHash(std::span<const uint8_t> record) const {
  const TableHeader& header = structure_.header;
  if (!header.keyed()) return TableLocks::Hash(record);
  // Bytes behind an Alpha value's end are padding: they are not part of the
  // key, so they must not change its lock.
  size_t length = 0;
  for (size_t i = 0; i < header.key_field_count; ++i) length += header.fields[i].length;
  std::vector<uint8_t> key(record.begin(), record.begin() + static_cast<ptrdiff_t>(length));
  for (size_t i = 0; i < header.key_field_count; ++i) {
    const FieldDescriptor& field = header.fields[i];
    if (field.type != FieldType::kAlpha) continue;
    auto begin = key.begin() + field.offset;
    auto end = begin + field.length;
    // Works on the copy, so the record keeps its bytes: 'A', 'B', 0, 'x' is hashed as 'A', 'B', 0,
    // 0. A value that fills its field has no zero and stays whole.
    std::fill(std::find(begin, end, uint8_t{0}), end, uint8_t{0});
  }
  return TableLocks::Hash(key);
}

Status TableKeys::CheckOrder(ChainEditor& editor, size_t chain_index) const {
  auto loaded = editor.Block(chain_index);
  if (!loaded.ok()) return loaded.status();
  return write_refusal::CheckBlockOrder(table_.path(), structure_.header, *order_, structure_.chain,
                                        chain_index, **loaded);
}

// Keyed tables only, as `order_` is used unchecked. An absent key is not an error: `found` is
// false and the place is where the key would go.
Status TableKeys::Find(ChainEditor& editor, std::span<const uint8_t> key,
                       RecordPlace* place) const {
  const auto& chain = structure_.chain;
  *place = RecordPlace();
  if (chain.empty() || (chain.size() == 1 && chain[0].record_count == 0)) return Status::Ok();
  const KeyOrder& order = *order_;
  // The last block whose first key is not above the key holds it, or would.
  const auto below = [&](std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return order.Compare(a, b) < 0;
  };
  const auto after = std::ranges::upper_bound(chain, key, below, &ChainBlock::first_key);
  // With first keys 10, 20 and 30, key 25 gives block 1; key 5 lies below them all and gives block
  // 0.
  const size_t index = after == chain.begin() ? 0 : static_cast<size_t>(after - chain.begin()) - 1;
  // The halving below is only right on sorted records, so a block that fails the check ends the
  // search.
  PX_RETURN_IF_ERROR(CheckOrder(editor, index));
  auto loaded = editor.Block(index);
  if (!loaded.ok()) return loaded.status();
  const BlockEditor& block = **loaded;
  uint32_t low = 0;
  uint32_t high = block.count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (order.Compare(block.Record(middle), key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // `low` is the first slot whose key is not below the key, and equals the block's count when all
  // are below.
  place->chain_index = index;
  place->slot = low;
  place->found = low < block.count() && order.Compare(block.Record(low), key) == 0;
  return Status::Ok();
}

Status TableKeys::FindRecord(ChainEditor& editor, uint64_t ordinal, std::span<const uint8_t> record,
                             RecordPlace* place) {
  if (!order_) return FindUnkeyed(ordinal, record, place);
  PX_RETURN_IF_ERROR(Find(editor, KeyOf(record), place));
  return place->found ? Status::Ok() : Gone();
}

Status TableKeys::FindUnkeyed(uint64_t ordinal, std::span<const uint8_t> record,
                              RecordPlace* place) {
  const auto locate = [&](uint64_t at) {
    const auto& before = structure_.records_before;
    // With totals 0, 5, 9, ordinal 5 gives block 1, slot 0. Among equal totals the last block is
    // taken, which skips empty ones.
    const auto after = std::upper_bound(before.begin(), before.end(), at);
    place->chain_index = static_cast<size_t>(after - before.begin()) - 1;
    place->slot = static_cast<uint32_t>(at - before[place->chain_index]);
    place->found = true;
  };
  Record current;
  if (ordinal < structure_.header.num_records) {
    PX_RETURN_IF_ERROR(table_.ReadRecord(ordinal, &current));
    if (std::equal(record.begin(), record.end(), current.bytes.begin(), current.bytes.end())) {
      locate(ordinal);
      return Status::Ok();
    }
  }
  // Another program has moved it: the first record with the same bytes.
  for (uint64_t at = 0; at < structure_.header.num_records; ++at) {
    PX_RETURN_IF_ERROR(table_.ReadRecord(at, &current));
    if (std::equal(record.begin(), record.end(), current.bytes.begin(), current.bytes.end())) {
      locate(at);
      return Status::Ok();
    }
  }
  return Gone();
}

uint64_t TableKeys::OrdinalOf(size_t chain_index, uint32_t slot) const {
  return structure_.records_before[chain_index] + slot;
}

// Totals before `chain_index` must still be right, as the sum continues from them. If counts 5, 4,
// 3 become 5, 5, 3, a recount from 1 turns 0, 5, 9 into 0, 5, 10.
void TableKeys::RecountFrom(size_t chain_index) {
  auto& before = structure_.records_before;
  const auto& chain = structure_.chain;
  before.resize(chain.size());
  if (chain_index >= chain.size()) return;
  uint64_t records =
      chain_index == 0 ? 0 : before[chain_index - 1] + chain[chain_index - 1].record_count;
  for (size_t i = chain_index; i < chain.size(); ++i) {
    before[i] = records;
    records += chain[i].record_count;
  }
}

}  // namespace px
