/*
 * Decides whether a table, its primary index and a record to be stored are in a state the writer
 * can work with, and answers with an error status instead of changing anything. The checks keep no
 * state of their own; everything they judge is passed in. They build on each other: CheckStructure
 * needs only header, chain and folder, CheckIndexMatchesChain needs a loaded index, and
 * CheckRecords reads the records themselves. The remaining checks look at one block or one record,
 * as a single post needs them. Damage is reported as kCorrupt, while Refuse words the states that
 * are merely beyond this writer.
 */
#include "platform/paradox/table/WriteRefusals.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/format/DamageRules.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/IndexLeaves.h"
#include "platform/paradox/table/Record.h"
#include "platform/paradox/text/SortOrder.h"

namespace px::write_refusal {
namespace {

// The search goes by the table's path and yields an empty name when nothing is found. Since posts
// do not maintain such an index, it would fall behind the records with the first change.
Status CheckNoSecondaryIndex(Env& env, const std::string& path) {
  const std::string found = CompanionFiles::FindSecondaryIndex(env, path);
  if (found.empty()) return Status::Ok();
  return Refuse(path, "zu ihr gehört der Sekundärindex '" + found +
                          "', den diese Anwendung nicht fortschreiben kann");
}

Status CheckBlockCounts(const std::string& path, const TableStructure& structure) {
  const TableHeader& header = structure.header;
  if (auto why = damage::MaxBlocksMismatch(header.file_blocks, header.max_blocks)) {
    return Status(StatusCode::kCorrupt, damage::TableDamaged(path, *why));
  }
  // Marks each block that the chain or the free list accounts for; whatever stays unmarked is
  // lost. With file_blocks 4, a chain of 2 and 1 and block 4 free, that is block 3. Element 0 is
  // never looked at, and the numbers must lie within file_blocks, as they index the vector
  // directly.
  std::vector<bool> reached(size_t{header.file_blocks} + 1, false);
  for (const ChainBlock& block : structure.chain) reached[block.number] = true;
  for (uint16_t number : structure.free_blocks) reached[number] = true;
  std::vector<uint16_t> lost;
  for (size_t number = 1; number < reached.size(); ++number) {
    if (!reached[number]) lost.push_back(static_cast<uint16_t>(number));
  }
  if (lost.empty()) return Status::Ok();
  return Status(StatusCode::kCorrupt, damage::TableDamaged(path, damage::LostBlocks(lost, 10)));
}

// Expects a keyed header; CheckStructure returns before this call for an unkeyed one, which needs
// neither a .PX nor a sort order.
Status CheckKeyed(const std::string& path, const TableStructure& structure,
                  bool has_primary_index) {
  const TableHeader& header = structure.header;
  if (!has_primary_index) return Status(StatusCode::kCorrupt, damage::IndexMissing(path));
  // The key consists of the first key_field_count fields, so a text field behind them does not
  // matter here.
  const bool alpha_key =
      std::any_of(header.fields.begin(), header.fields.begin() + header.key_field_count,
                  [](const FieldDescriptor& f) { return f.type == FieldType::kAlpha; });
  // Without the driver's order a record could land where the label
  // application never looks for it.
  if (alpha_key && !SortOrder::ForName(header.sort_order_name).known()) {
    return Refuse(path,
                  "ihre Sortierfolge '" + header.sort_order_name +
                      "' ist unbekannt, Schlüssel aus Text lassen sich darin nicht einordnen");
  }
  // An empty block has no first key to compare or to name in the index. It is accepted only as the
  // sole block of the chain.
  for (const ChainBlock& block : structure.chain) {
    if (block.record_count == 0 && structure.chain.size() > 1) {
      return Refuse(path, "Block " + NumberText(block.number) + " ist leer");
    }
  }
  return Status::Ok();
}

}  // namespace

// The closing full stop is added here, so `why` must come without one.
Status Refuse(const std::string& path, const std::string& why) {
  return Status(StatusCode::kUnsupported,
                "Die Tabelle '" + path + "' kann nicht sicher geändert werden: " + why + ".");
}

// The tests run from the header flags over the folder to the chain, and the first that fails
// decides the message. A table marked for rebuilding is therefore reported as such, even if its
// blocks do not add up either.
Status CheckStructure(Env& env, const std::string& path, const TableStructure& structure,
                      bool has_primary_index) {
  const TableHeader& header = structure.header;
  if (auto rebuild =
          damage::RebuildRequired(path, header.modified_flags1, header.modified_flags2)) {
    return Status(StatusCode::kCorrupt, *rebuild);
  }
  if (header.index_update_required != 0) {
    return Refuse(path, "sie ist als neu aufzubauen markiert");
  }
  PX_RETURN_IF_ERROR(CheckNoSecondaryIndex(env, path));
  PX_RETURN_IF_ERROR(CheckBlockCounts(path, structure));
  if (!header.keyed()) return Status::Ok();
  return CheckKeyed(path, structure, has_primary_index);
}

Status CheckIndexMatchesChain(const IndexTree& tree, const std::string& index_path,
                              const std::string& path, const BlockChain& chain) {
  if (auto why = damage::MaxBlocksMismatch(tree.header().file_blocks, tree.header().max_blocks)) {
    return Status(StatusCode::kCorrupt, damage::IndexHeaderWrong(index_path, *why));
  }
  const IndexLeaves leaves = tree.Leaves();
  // Counts the leaves matched so far. It moves on only for blocks with records, so for an empty
  // table it stays 0 and the index must have no leaves.
  size_t leaf = 0;
  for (const ChainBlock& block : chain) {
    if (block.record_count == 0) continue;
    // The bounds test has to stay in front, as the other conditions read leaves[leaf]. Keys of
    // different length count as unequal.
    if (leaf == leaves.size() || leaves[leaf].data_block != block.number ||
        leaves[leaf].record_count != block.record_count ||
        !std::ranges::equal(leaves[leaf].key, block.first_key)) {
      return Status(StatusCode::kCorrupt, "Der Primärindex '" + index_path +
                                              "' passt nicht zu den Blöcken der Tabelle '" + path +
                                              "'.");
    }
    ++leaf;
  }
  // Leaves left over point to blocks the chain does not hold with records.
  if (leaf != leaves.size()) {
    return Status(StatusCode::kCorrupt, "Der Primärindex '" + index_path +
                                            "' nennt mehr Blöcke als die Tabelle '" + path + "'.");
  }
  return Status::Ok();
}

Status CheckRecords(WriterHost& table, const TableHeader& header, const KeyOrder* order) {
  const bool blobs = std::any_of(header.fields.begin(), header.fields.end(),
                                 [](const FieldDescriptor& f) { return IsBlobType(f.type); });
  // A null `order` switches off the key check only; BLOB values are still read if the table has
  // such fields.
  if (order == nullptr && !blobs) return Status::Ok();
  std::optional<damage::KeySequence> keys;
  // Lives across the whole loop, as each key is judged against those before it.
  if (order != nullptr) keys.emplace(*order, header.sort_order_name);
  Record record;
  for (uint64_t ordinal = 0; ordinal < header.num_records; ++ordinal) {
    PX_RETURN_IF_ERROR(table.ReadRecord(ordinal, &record));
    if (keys) {
      if (auto problem = keys->Next(record.block, record.slot, record.bytes)) {
        return Status(StatusCode::kCorrupt, damage::TableDamaged(table.path(), problem->why));
      }
    }
    if (blobs) {
      PX_RETURN_IF_ERROR(damage::CheckBlobValues(table.codec(), header.fields, record.bytes));
    }
  }
  return Status::Ok();
}

// Looks only at this block and the first keys beside it, so it is far cheaper than CheckRecords
// but says nothing about the rest of the table.
Status CheckBlockOrder(const std::string& path, const TableHeader& header, const KeyOrder& order,
                       const BlockChain& chain, size_t chain_index, const BlockEditor& block) {
  bool ordered = true;
  for (uint32_t slot = 1; slot < block.count() && ordered; ++slot) {
    // Strictly less: keys 3, 5, 5 fail at the last pair, so duplicates are refused as well.
    ordered = order.Compare(block.Record(slot - 1), block.Record(slot)) < 0;
  }
  // An empty block has no first or last record to compare, and passes.
  if (ordered && block.count() > 0) {
    if (chain_index > 0) {
      ordered = order.Compare(chain[chain_index - 1].first_key, block.Record(0)) < 0;
    }
    // The last key must stay below the next block's first. With neighbours starting at 10 and 40,
    // a block from 20 to 39 passes and one from 20 to 40 does not.
    if (ordered && chain_index + 1 < chain.size()) {
      ordered =
          order.Compare(block.Record(block.count() - 1), chain[chain_index + 1].first_key) < 0;
    }
  }
  if (ordered) return Status::Ok();
  const std::string name =
      header.sort_order_name.empty() ? std::string("ascii") : header.sort_order_name;
  return Refuse(path, "ihre Datensätze (Block " + NumberText(block.number()) +
                          ") stehen nicht in der Reihenfolge, die die Sortierfolge '" + name +
                          "' verlangt");
}

Status CheckRecordSize(const std::string& path, const TableHeader& header,
                       std::span<const uint8_t> record) {
  if (record.size() == header.record_size) return Status::Ok();
  return Status(StatusCode::kInvalidValue, "Ein Datensatz der Tabelle '" + path + "' hat " +
                                               NumberText(header.record_size) + " Bytes, nicht " +
                                               NumberText(record.size()) + ".");
}

// Both records are cut by the header's offsets, so their size must have been checked before;
// `old_record` may be empty instead.
Status CheckBlobs(const WriterHost& table, const TableHeader& header,
                  std::span<const uint8_t> record, std::span<const uint8_t> old_record) {
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const FieldDescriptor& field = header.fields[i];
    if (!IsBlobType(field.type)) continue;
    const auto bytes = record.subspan(field.offset, field.length);
    const BlobReference reference = RecordCodec::ReadBlobReference(field, bytes);
    // What the field has beyond the reference is room for the value itself, and a value that fits
    // there needs no .mb.
    if (reference.length <= field.length - BlobReference::kSize) continue;
    // A value kept in the .mb may stay with its record, never be copied.
    if (!old_record.empty()) {
      const auto old_bytes = old_record.subspan(field.offset, field.length);
      // The whole field is compared, reference included, so even a changed start of the value
      // counts as a new one and is refused.
      if (std::equal(bytes.begin(), bytes.end(), old_bytes.begin())) continue;
    }
    return Status(StatusCode::kUnsupported,
                  "Der Wert des Feldes '" + table.field_name(i) + "' in der Tabelle '" +
                      table.path() +
                      "' ist zu lang: Werte in der BLOB-Datei (.mb) schreibt diese Anwendung "
                      "nicht.");
  }
  return Status::Ok();
}

}  // namespace px::write_refusal
