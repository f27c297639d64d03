// TableWriter's refusals: the states of a table it will not change.
#include "platform/paradox/table/TableWriter.h"

#include <algorithm>

#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/format/DamageRules.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/Record.h"
#include "platform/paradox/text/SortOrder.h"

namespace px {

// `why` is a German clause without a full stop, because the sentence around it is built here. The
// code is kUnsupported rather than kCorrupt: the table need not be damaged for this writer to
// decline it.
Status TableWriter::Refuse(const std::string& why) const {
  return Status(StatusCode::kUnsupported,
                "Die Tabelle '" + table_.path() + "' kann nicht sicher geändert werden: " + why + ".");
}

// An empty name means no such index was found. A post would leave the index describing the old
// records, so its mere presence is enough to refuse the table.
Status TableWriter::CheckNoSecondaryIndex() const {
  const std::string found = CompanionFiles::FindSecondaryIndex(env_, table_.path());
  if (found.empty()) return Status::Ok();
  return Refuse("zu ihr gehört der Sekundärindex '" + found +
                "', den diese Anwendung nicht fortschreiben kann");
}

// Checks the table and loads what posts need, once per state of the table: ReReadNow clears
// prepared_, so the next call runs everything again. The header flags come first and the scan of
// the records last, so a refusal that is cheap to find costs no full read. prepared_ is set only
// at the very end; after a failure halfway, the next call starts over from the top.
Status TableWriter::PrepareForWriting() {
  if (prepared_) return Status::Ok();
  const TableHeader& h = structure_.header;
  if (auto rebuild = damage::RebuildRequired(table_.path(), h.modified_flags1, h.modified_flags2)) {
    return Status(StatusCode::kCorrupt, *rebuild);
  }
  if (h.index_update_required != 0) return Refuse("sie ist als neu aufzubauen markiert");
  PX_RETURN_IF_ERROR(CheckNoSecondaryIndex());
  PX_RETURN_IF_ERROR(CheckBlockCounts());

  // Summed afresh on each preparation, since a re-read may have brought another structure. Key
  // fields of 10 and 4 bytes give 14.
  key_length_ = 0;
  std::vector<FieldDescriptor> key_fields(h.fields.begin(), h.fields.begin() + h.key_field_count);
  bool alpha_key = false;
  for (const FieldDescriptor& f : key_fields) {
    key_length_ += f.length;
    alpha_key = alpha_key || f.type == FieldType::kAlpha;
  }
  // Cleared first, so that a table without such a field does not keep a position from an earlier
  // structure.
  auto_increment_field_.reset();
  for (size_t i = 0; i < h.fields.size(); ++i) {
    if (h.fields[i].type == FieldType::kAutoIncrement) auto_increment_field_ = i;
  }
  if (h.keyed()) {
    if (px_path_.empty()) return Status(StatusCode::kCorrupt, damage::IndexMissing(table_.path()));
    // Without the driver's order a record could land where the label
    // application never looks for it.
    if (alpha_key && !SortOrder::ForName(h.sort_order_name).known()) {
      return Refuse("ihre Sortierfolge '" + h.sort_order_name +
                    "' ist unbekannt, Schlüssel aus Text lassen sich darin nicht einordnen");
    }
    // A chain of one empty block passes, as a table without records may have it. From two blocks
    // on, an empty one is refused.
    for (size_t i = 0; i < structure_.chain.size(); ++i) {
      if (structure_.chain[i].record_count == 0 && structure_.chain.size() > 1) {
        return Refuse("Block " + N(structure_.chain[i].number) + " ist leer");
      }
    }
    // CheckRecords decides by key_order_ whether keys are checked at all, so it has to be set or
    // reset before that call.
    key_order_.emplace(key_fields, SortOrder::ForName(h.sort_order_name));
  } else {
    key_order_.reset();
  }

  // A file opened by an earlier preparation is used again: ReReadNow resets index_ but leaves
  // px_file_ alone.
  if (!px_path_.empty() && !px_file_) {
    // An unkeyed table's stale .px is never written, but the journal names
    // it, so a roll back finds the same files.
    auto file = env_.Open(px_path_, h.keyed() ? OpenMode::kReadWrite : OpenMode::kRead);
    if (!file.ok()) return file.status();
    px_file_ = std::move(file.value());
  }
  if (!val_path_.empty() && !val_file_) {
    auto file = env_.Open(val_path_, OpenMode::kReadWrite);
    if (!file.ok()) return file.status();
    val_file_ = std::move(file.value());
  }
  if (h.keyed()) {
    auto tree = IndexTree::Load(*px_file_, px_path_, h);
    if (!tree.ok()) return tree.status();
    if (auto why =
            damage::MaxBlocksMismatch(tree->header().file_blocks, tree->header().max_blocks)) {
      return Status(StatusCode::kCorrupt, damage::IndexHeaderWrong(px_path_, *why));
    }
    // The index must name the chain's blocks exactly as the table holds them.
    const IndexLeaves leaves = tree->Leaves();
    // Chain and leaves are walked in step. If the chain runs through blocks 3, 1 and 4, the leaves
    // must name 3, 1 and 4 in that order, with the same counts and first keys.
    size_t leaf = 0;
    for (const ChainBlock& block : structure_.chain) {
      // Only a lone empty block gets this far in a keyed table, and it is expected to have no
      // leaf.
      if (block.record_count == 0) continue;
      // The end of the leaves is tested first, so an index with too few entries is reported
      // instead of being read past its end.
      if (leaf == leaves.size() || leaves[leaf].data_block != block.number ||
          leaves[leaf].record_count != block.record_count ||
          !std::ranges::equal(leaves[leaf].key, block.first_key)) {
        return Status(StatusCode::kCorrupt, "Der Primärindex '" + px_path_ +
                                                "' passt nicht zu den Blöcken der Tabelle '" +
                                                table_.path() + "'.");
      }
      ++leaf;
    }
    if (leaf != leaves.size()) {
      return Status(StatusCode::kCorrupt, "Der Primärindex '" + px_path_ +
                                              "' nennt mehr Blöcke als die Tabelle '" + table_.path() +
                                              "'.");
    }
    // Kept only after it has matched the chain, so a mismatched tree never becomes index_.
    index_.emplace(std::move(tree.value()));
  }
  PX_RETURN_IF_ERROR(CheckRecords());
  prepared_ = true;
  return Status::Ok();
}

Status TableWriter::CheckBlockCounts() const {
  const TableHeader& h = structure_.header;
  if (auto why = damage::MaxBlocksMismatch(h.file_blocks, h.max_blocks)) {
    return Status(StatusCode::kCorrupt, damage::TableDamaged(table_.path(), *why));
  }
  // Block numbers start at 1, hence the extra element and the unused slot 0. With file_blocks 5, a
  // chain of 1, 2 and 4 and block 5 free, block 3 is left over and reported as lost. The numbers
  // index the vector directly, so none may exceed file_blocks.
  std::vector<bool> reached(size_t{h.file_blocks} + 1, false);
  for (const ChainBlock& block : structure_.chain) reached[block.number] = true;
  for (uint16_t number : structure_.free_blocks) reached[number] = true;
  std::vector<uint16_t> lost;
  for (size_t n = 1; n < reached.size(); ++n) {
    if (!reached[n]) lost.push_back(static_cast<uint16_t>(n));
  }
  if (lost.empty()) return Status::Ok();
  return Status(StatusCode::kCorrupt,
                damage::TableDamaged(table_.path(), damage::LostBlocks(lost, 10)));
}

// A post touches one block, but finds it through all of them: a key out of
// order anywhere can send it to the wrong block (and a second record with
// the same key into the table). So the whole chain is read once for every
// state the write side works on, with the rules the checker applies.
Status TableWriter::CheckRecords() {
  const TableHeader& h = structure_.header;
  const bool blobs = std::any_of(h.fields.begin(), h.fields.end(),
                                 [](const FieldDescriptor& f) { return IsBlobType(f.type); });
  // With neither keys nor BLOB fields there is nothing to test, which spares the full read.
  if (!key_order_ && !blobs) return Status::Ok();
  std::optional<damage::KeySequence> keys;
  // One sequence serves the whole scan, so the step from the last record of a block to the first
  // of the next is checked too.
  if (key_order_) keys.emplace(*key_order_, h.sort_order_name);
  Record record;
  for (uint64_t ordinal = 0; ordinal < structure_.header.num_records; ++ordinal) {
    PX_RETURN_IF_ERROR(table_.ReadRecord(ordinal, &record));
    if (keys) {
      if (auto problem = keys->Next(record.block, record.slot, record.bytes)) {
        return Status(StatusCode::kCorrupt, damage::TableDamaged(table_.path(), problem->why));
      }
    }
    if (blobs) PX_RETURN_IF_ERROR(damage::CheckBlobValues(table_.codec(), h.fields, record.bytes));
  }
  return Status::Ok();
}

Status TableWriter::CheckSize(std::span<const uint8_t> record) const {
  if (record.size() == structure_.header.record_size) return Status::Ok();
  return Status(StatusCode::kInvalidValue, "Ein Datensatz der Tabelle '" + table_.path() + "' hat " +
                                               N(structure_.header.record_size) + " Bytes, nicht " +
                                               N(record.size()) + ".");
}

// `record`, and `old_record` unless empty, must already have the header's record size, because the
// fields are cut out by offset and length without a further check.
Status TableWriter::CheckBlobs(std::span<const uint8_t> record,
                               std::span<const uint8_t> old_record) const {
  for (size_t i = 0; i < structure_.header.fields.size(); ++i) {
    const FieldDescriptor& f = structure_.header.fields[i];
    if (!IsBlobType(f.type)) continue;
    const auto bytes = record.subspan(f.offset, f.length);
    const BlobReference ref = RecordCodec::ReadBlobReference(f, bytes);
    // The field holds the start of the value followed by the reference. If the field had 20 bytes
    // and kSize were 10, a value of up to 10 bytes would fit in the record itself.
    if (ref.length <= f.length - BlobReference::kSize) continue;
    // A value kept in the .mb may stay with its record, never be copied.
    if (!old_record.empty()) {
      const auto old_bytes = old_record.subspan(f.offset, f.length);
      // Equal bytes mean the same reference as before, so the post leaves the value in the .mb as
      // it is.
      if (std::equal(bytes.begin(), bytes.end(), old_bytes.begin())) continue;
    }
    return Status(StatusCode::kUnsupported,
                  "Der Wert des Feldes '" + table_.field_name(i) + "' in der Tabelle '" + table_.path() +
                      "' ist zu lang: Werte in der BLOB-Datei (.mb) schreibt diese Anwendung "
                      "nicht.");
  }
  return Status::Ok();
}

}  // namespace px
