#include "platform/paradox/table/TablePosts.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/commit/AtomicPost.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/table/Record.h"
#include "platform/paradox/table/WriteRefusals.h"

namespace px {
namespace {

// Writes the part of `after` that differs from `before` (they have the same
// size): one write from the first to the last changed byte.
void WriteChangedSpan(AtomicPost& post, size_t file, const std::vector<uint8_t>& before,
                      const std::vector<uint8_t>& after) {
  size_t first = 0;
  while (first < after.size() && before[first] == after[first]) ++first;
  if (first == after.size()) return;
  size_t last = after.size();
  while (before[last - 1] == after[last - 1]) --last;
  post.Write(file, first,
             std::vector<uint8_t>(after.begin() + static_cast<ptrdiff_t>(first),
                                  after.begin() + static_cast<ptrdiff_t>(last)));
}

}  // namespace

ChainEditor TablePosts::EditorOf(IndexTree* index) {
  return ChainEditor(db_, names_.db, structure_.header, structure_.chain, structure_.free_blocks,
                     keys_.key_length(), index);
}

Status TablePosts::Post(const Change& change, uint64_t* ordinal) {
  PX_RETURN_IF_ERROR(sharing_.TakeWriteLockToChange(true));
  TableSharing::ReleaseWriteLockOnExit unlock{sharing_};
  PX_RETURN_IF_ERROR(generation_.ReReadIfChanged());
  PX_RETURN_IF_ERROR(preparation_.Prepare());
  table_.DropCachedBlocks();

  for (int attempt = 0;; ++attempt) {
    IndexTree* index = preparation_.index();
    ChainEditor editor = EditorOf(index);
    const uint32_t auto_increment = structure_.header.auto_increment;
    RecordPlace where;
    Status status = change(editor, &where);
    if (!status.ok()) {
      const bool changed = editor.touched() || (index && !index->dirty().empty());
      if (!changed && !editor.stale()) {
        structure_.header.auto_increment = auto_increment;
        return status;
      }
      // Memory no longer matches the files: read them again. A block that
      // did not look as the chain said means another program wrote without
      // our lock's knowledge; one more try on the fresh state settles it.
      PX_RETURN_IF_ERROR(generation_.ReReadNow());
      PX_RETURN_IF_ERROR(preparation_.Prepare());
      if (editor.stale() && attempt == 0) continue;
      return status;
    }
    keys_.RecountFrom(editor.first_changed());
    if (ordinal != nullptr) *ordinal = keys_.OrdinalOf(where.chain_index, where.slot);
    status = Commit(editor);
    if (!status.ok()) {
      // The files are back as they were (or will be at the next open).
      (void)generation_.ReReadNow();
      return status;
    }
    return Status::Ok();
  }
}

Status TablePosts::Commit(const ChainEditor& editor) {
  TableHeader& header = structure_.header;
  std::vector<RollbackJournal::TableFile> files = preparation_.JournalFiles();
  const size_t px_index = 1;
  AtomicPost post(files);

  uint64_t file_end = structure_.file_size;
  for (uint16_t number : editor.dirty()) {
    std::vector<uint8_t> image = editor.block(number).Encode();
    if (header.encrypted()) cipher::EncryptBlock(image, header.encryption_key, number);
    file_end = std::max<uint64_t>(file_end, header.BlockOffset(number) + image.size());
    post.Write(0, header.BlockOffset(number), std::move(image));
  }

  // The header: counts and pointers (the editor has set them), maxBlocks
  // where it followed the block count, and the data counter, which BDE
  // compares with the index's (docs/write-side.md). changeCount2 and the
  // .val's first byte stand for the table's structure and stay. Should the
  // post fail, the table is read again.
  const TableHeader stored =
      TableHeader::Decode(std::span(header.raw).first(TableHeader::kMinimumBytes));
  if (stored.max_blocks == stored.file_blocks) header.max_blocks = header.file_blocks;
  header.change_count1 = static_cast<uint8_t>(stored.change_count1 + 1);
  std::vector<uint8_t> header_bytes = header.Encode();
  WriteChangedSpan(post, 0, header.raw, header_bytes);

  IndexTree* index = preparation_.index();
  std::vector<uint8_t> index_header;
  if (index != nullptr) {
    std::vector<uint8_t> image;
    for (uint16_t number : index->dirty()) {
      PX_RETURN_IF_ERROR(index->EncodeBlock(preparation_.primary_index_file(), number, &image));
      post.Write(px_index, index->BlockOffset(number), image);
    }
    // The .px sync counter moves with the .db change counter, keeping whatever
    // relation they had.
    index_header = index->EncodeHeader(static_cast<uint8_t>(index->sync_counter() + 1));
    WriteChangedSpan(post, px_index, index->raw_header(), index_header);
  }

  PX_RETURN_IF_ERROR(post.Commit(env_, names_.journal));

  header.raw = std::move(header_bytes);
  structure_.file_size = file_end;
  table_.DropCachedBlocks();
  generation_.CountOwnPost();
  if (index != nullptr) index->Committed(std::move(index_header));
  return Status::Ok();
}

StatusOr<uint64_t> TablePosts::Insert(std::span<const uint8_t> record) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(names_.db, structure_.header, record));
  uint64_t ordinal = 0;
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, RecordPlace* where) -> Status {
        std::vector<uint8_t> bytes(record.begin(), record.end());
        PX_RETURN_IF_ERROR(write_refusal::CheckBlobs(table_, structure_.header, bytes, {}));
        keys_.AssignAutoIncrement(bytes, true);
        if (keys_.order() == nullptr) {
          // Unkeyed tables grow at their end.
          const auto& chain = structure_.chain;
          const size_t last = chain.empty() ? 0 : chain.size() - 1;
          const uint32_t slot = chain.empty() ? 0 : chain[last].record_count;
          return editor.Insert(last, slot, bytes, &where->chain_index, &where->slot);
        }
        RecordPlace place;
        PX_RETURN_IF_ERROR(keys_.Find(editor, keys_.KeyOf(bytes), &place));
        if (place.found) return keys_.KeyViolation();
        return editor.Insert(place.chain_index, place.slot, bytes, &where->chain_index,
                             &where->slot);
      },
      &ordinal));
  return ordinal;
}

StatusOr<uint64_t> TablePosts::Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                                      std::span<const uint8_t> new_record) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(names_.db, structure_.header, old_record));
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(names_.db, structure_.header, new_record));
  uint64_t result = 0;
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, RecordPlace* where) -> Status {
        std::vector<uint8_t> bytes(new_record.begin(), new_record.end());
        RecordPlace old_place;
        PX_RETURN_IF_ERROR(keys_.FindRecord(editor, ordinal, old_record, &old_place));
        PX_RETURN_IF_ERROR(sharing_.CheckRecordFree(keys_.LockHash(old_record)));
        auto block = editor.Block(old_place.chain_index);
        if (!block.ok()) return block.status();
        const auto current = (*block)->Record(old_place.slot);
        PX_RETURN_IF_ERROR(
            write_refusal::CheckBlobs(table_, structure_.header, bytes,
                                      std::vector<uint8_t>(current.begin(), current.end())));
        keys_.AssignAutoIncrement(bytes, false);
        const KeyOrder* order = keys_.order();
        if (order == nullptr || order->Compare(keys_.KeyOf(old_record), keys_.KeyOf(bytes)) == 0) {
          *where = old_place;
          return editor.Replace(old_place.chain_index, old_place.slot, bytes);
        }
        // A new key moves the record: out of its place, into the new one,
        // within the same post.
        RecordPlace new_place;
        PX_RETURN_IF_ERROR(keys_.Find(editor, keys_.KeyOf(bytes), &new_place));
        if (new_place.found) return keys_.KeyViolation();
        PX_RETURN_IF_ERROR(editor.Remove(old_place.chain_index, old_place.slot));
        PX_RETURN_IF_ERROR(keys_.Find(editor, keys_.KeyOf(bytes), &new_place));
        return editor.Insert(new_place.chain_index, new_place.slot, bytes, &where->chain_index,
                             &where->slot);
      },
      &result));
  sharing_.UnlockRecord();
  return result;
}

Status TablePosts::Delete(uint64_t ordinal, std::span<const uint8_t> record) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(names_.db, structure_.header, record));
  const uint32_t hash = keys_.LockHash(record);
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, RecordPlace*) -> Status {
        RecordPlace place;
        PX_RETURN_IF_ERROR(keys_.FindRecord(editor, ordinal, record, &place));
        PX_RETURN_IF_ERROR(sharing_.CheckRecordFree(hash));
        return editor.Remove(place.chain_index, place.slot);
      },
      nullptr));
  if (sharing_.HoldsRecord(hash)) sharing_.UnlockRecord();
  return Status::Ok();
}

Status TablePosts::LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(names_.db, structure_.header, record));
  PX_RETURN_IF_ERROR(sharing_.TakeWriteLockToChange(false));
  TableSharing::ReleaseWriteLockOnExit unlock{sharing_};
  PX_RETURN_IF_ERROR(generation_.ReReadIfChanged());
  // A record that could not be posted should not be edited either.
  PX_RETURN_IF_ERROR(preparation_.Prepare());
  PX_RETURN_IF_ERROR(sharing_.LockRecord(keys_.LockHash(record)));
  table_.DropCachedBlocks();
  ChainEditor reader = EditorOf(nullptr);
  RecordPlace place;
  Status found = keys_.FindRecord(reader, ordinal, record, &place);
  if (found.ok()) found = table_.ReadRecord(keys_.OrdinalOf(place.chain_index, place.slot), fresh);
  if (!found.ok()) sharing_.UnlockRecord();
  return found;
}

}  // namespace px
