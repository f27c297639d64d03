#include "platform/paradox/table/TableWriter.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/commit/AtomicPost.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/text/SortOrder.h"
#include "platform/paradox/table/CompanionFiles.h"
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

TableWriter::TableWriter(WriterHost& table, Env& env, File& file, TableStructure& structure,
                         const CompanionFiles& companions, bool read_only)
    : table_(table),
      read_only_(read_only),
      env_(env),
      file_(file),
      structure_(structure),
      locks_(env, file, table.path()),
      journal_path_(RollbackJournal::PathFor(env, table.path())),
      px_path_(companions.primary_index),
      val_path_(companions.validity_checks) {}

const std::vector<std::string>& TableWriter::ResolvedPaths() {
  // The journal names the files as they really are, so that it is found and
  // understood under every name of the table.
  if (resolved_paths_.empty()) {
    resolved_paths_.push_back(env_.ResolvedPath(table_.path()));
    if (!px_path_.empty()) resolved_paths_.push_back(env_.ResolvedPath(px_path_));
    if (!val_path_.empty()) resolved_paths_.push_back(env_.ResolvedPath(val_path_));
  }
  return resolved_paths_;
}

TableWriter::~TableWriter() {
  locks_.UnlockRecord();
}

std::vector<RollbackJournal::TableFile> TableWriter::JournalFiles() {
  const std::vector<std::string>& resolved = ResolvedPaths();
  std::vector<RollbackJournal::TableFile> files = {{resolved[0], &file_}};
  if (!px_path_.empty()) files.push_back({resolved[1], px_file_.get()});
  if (!val_path_.empty()) files.push_back({resolved.back(), val_file_.get()});
  return files;
}

Status TableWriter::Post(const Change& change, uint64_t* ordinal) {
  PX_RETURN_IF_ERROR(TakeWriteLockToChange(true));
  ReleaseWriteLockOnExit unlock{*this};
  PX_RETURN_IF_ERROR(ReReadIfChangedUnderLock());
  PX_RETURN_IF_ERROR(PrepareForWriting());
  table_.DropCachedBlocks();

  for (int attempt = 0;; ++attempt) {
    ChainEditor editor(file_, table_.path(), structure_.header, structure_.chain,
                       structure_.free_blocks, key_length_, index_ ? &*index_ : nullptr);
    const uint32_t auto_increment = structure_.header.auto_increment;
    Position where;
    Status status = change(editor, &where);
    if (!status.ok()) {
      const bool changed = editor.touched() || (index_ && !index_->dirty().empty());
      if (!changed && !editor.stale()) {
        structure_.header.auto_increment = auto_increment;
        return status;
      }
      // Memory no longer matches the files: read them again. A block that
      // did not look as the chain said means another program wrote without
      // our lock's knowledge; one more try on the fresh state settles it.
      PX_RETURN_IF_ERROR(ReReadNow());
      PX_RETURN_IF_ERROR(PrepareForWriting());
      if (editor.stale() && attempt == 0) continue;
      return status;
    }
    RecountFrom(editor.first_changed());
    if (ordinal != nullptr) *ordinal = OrdinalOf(where.chain_index, where.slot);
    status = Commit(editor);
    if (!status.ok()) {
      // The files are back as they were (or will be at the next open).
      (void)ReReadNow();
      return status;
    }
    return Status::Ok();
  }
}

Status TableWriter::Commit(const ChainEditor& editor) {
  TableHeader& h = structure_.header;
  std::vector<RollbackJournal::TableFile> files = JournalFiles();
  const size_t px_index = 1;
  AtomicPost post(files);

  uint64_t file_end = structure_.file_size;
  for (uint16_t number : editor.dirty()) {
    std::vector<uint8_t> image = editor.block(number).Encode();
    if (h.encrypted()) cipher::EncryptBlock(image, h.encryption_key, number);
    file_end = std::max<uint64_t>(file_end, h.BlockOffset(number) + image.size());
    post.Write(0, h.BlockOffset(number), std::move(image));
  }

  // The header: counts and pointers (the editor has set them), maxBlocks
  // where it followed the block count, and the data counter, which BDE
  // compares with the index's (docs/write-side.md). changeCount2 and the
  // .val's first byte stand for the table's structure and stay. Should the
  // post fail, the table is read again.
  const TableHeader stored =
      TableHeader::Decode(std::span(h.raw).first(TableHeader::kMinimumBytes));
  if (stored.max_blocks == stored.file_blocks) h.max_blocks = h.file_blocks;
  h.change_count1 = static_cast<uint8_t>(stored.change_count1 + 1);
  std::vector<uint8_t> header = h.Encode();
  WriteChangedSpan(post, 0, h.raw, header);

  std::vector<uint8_t> index_header;
  if (index_) {
    std::vector<uint8_t> image;
    for (uint16_t number : index_->dirty()) {
      PX_RETURN_IF_ERROR(index_->EncodeBlock(*px_file_, number, &image));
      post.Write(px_index, index_->BlockOffset(number), image);
    }
    // The .px sync counter moves with the .db change counter, keeping whatever
    // relation they had.
    index_header = index_->EncodeHeader(static_cast<uint8_t>(index_->sync_counter() + 1));
    WriteChangedSpan(post, px_index, index_->raw_header(), index_header);
  }

  PX_RETURN_IF_ERROR(post.Commit(env_, journal_path_));

  h.raw = std::move(header);
  structure_.file_size = file_end;
  table_.DropCachedBlocks();
  ++generation_;
  if (index_) index_->Committed(std::move(index_header));
  return Status::Ok();
}

Status TableWriter::PrepareForWriting() {
  if (prepared_) return Status::Ok();
  PX_RETURN_IF_ERROR(
      write_refusal::CheckStructure(env_, table_.path(), structure_, !px_path_.empty()));
  LearnKeys();
  PX_RETURN_IF_ERROR(OpenCompanionsForWriting());
  PX_RETURN_IF_ERROR(LoadIndex());
  PX_RETURN_IF_ERROR(
      write_refusal::CheckRecords(table_, structure_.header, key_order_ ? &*key_order_ : nullptr));
  prepared_ = true;
  return Status::Ok();
}

void TableWriter::LearnKeys() {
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
    key_order_.emplace(key_fields, SortOrder::ForName(header.sort_order_name));
  } else {
    key_order_.reset();
  }
}

Status TableWriter::OpenCompanionsForWriting() {
  const bool keyed = structure_.header.keyed();
  if (!px_path_.empty() && !px_file_) {
    // An unkeyed table's stale .px is never written, but the journal names
    // it, so a roll back finds the same files.
    auto file = env_.Open(px_path_, keyed ? OpenMode::kReadWrite : OpenMode::kRead);
    if (!file.ok()) return file.status();
    px_file_ = std::move(file.value());
  }
  if (!val_path_.empty() && !val_file_) {
    auto file = env_.Open(val_path_, OpenMode::kReadWrite);
    if (!file.ok()) return file.status();
    val_file_ = std::move(file.value());
  }
  return Status::Ok();
}

Status TableWriter::LoadIndex() {
  if (!structure_.header.keyed()) return Status::Ok();
  auto tree = IndexTree::Load(*px_file_, px_path_, structure_.header);
  if (!tree.ok()) return tree.status();
  PX_RETURN_IF_ERROR(
      write_refusal::CheckIndexMatchesChain(*tree, px_path_, table_.path(), structure_.chain));
  index_.emplace(std::move(tree.value()));
  return Status::Ok();
}

StatusOr<uint64_t> TableWriter::Insert(std::span<const uint8_t> record) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(table_.path(), structure_.header, record));
  uint64_t ordinal = 0;
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, Position* where) -> Status {
        std::vector<uint8_t> r(record.begin(), record.end());
        PX_RETURN_IF_ERROR(write_refusal::CheckBlobs(table_, structure_.header, r, {}));
        AssignAutoIncrement(r, true);
        if (!key_order_) {
          // Unkeyed tables grow at their end.
          const auto& chain = structure_.chain;
          const size_t last = chain.empty() ? 0 : chain.size() - 1;
          const uint32_t slot = chain.empty() ? 0 : chain[last].record_count;
          return editor.Insert(last, slot, r, &where->chain_index, &where->slot);
        }
        Position p;
        PX_RETURN_IF_ERROR(Find(editor, KeyOf(r), &p));
        if (p.found) return KeyViolation();
        return editor.Insert(p.chain_index, p.slot, r, &where->chain_index, &where->slot);
      },
      &ordinal));
  return ordinal;
}

StatusOr<uint64_t> TableWriter::Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                                       std::span<const uint8_t> new_record) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(table_.path(), structure_.header, old_record));
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(table_.path(), structure_.header, new_record));
  uint64_t result = 0;
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, Position* where) -> Status {
        std::vector<uint8_t> r(new_record.begin(), new_record.end());
        Position p;
        PX_RETURN_IF_ERROR(FindRecord(editor, ordinal, old_record, &p));
        PX_RETURN_IF_ERROR(locks_.CheckRecordFree(LockHash(old_record)));
        auto block = editor.Block(p.chain_index);
        if (!block.ok()) return block.status();
        const auto current = (*block)->Record(p.slot);
        PX_RETURN_IF_ERROR(write_refusal::CheckBlobs(
            table_, structure_.header, r, std::vector<uint8_t>(current.begin(), current.end())));
        AssignAutoIncrement(r, false);
        if (!key_order_ || key_order_->Compare(KeyOf(old_record), KeyOf(r)) == 0) {
          *where = p;
          return editor.Replace(p.chain_index, p.slot, r);
        }
        // A new key moves the record: out of its place, into the new one,
        // within the same post.
        Position q;
        PX_RETURN_IF_ERROR(Find(editor, KeyOf(r), &q));
        if (q.found) return KeyViolation();
        PX_RETURN_IF_ERROR(editor.Remove(p.chain_index, p.slot));
        PX_RETURN_IF_ERROR(Find(editor, KeyOf(r), &q));
        return editor.Insert(q.chain_index, q.slot, r, &where->chain_index, &where->slot);
      },
      &result));
  locks_.UnlockRecord();
  return result;
}

Status TableWriter::Delete(uint64_t ordinal, std::span<const uint8_t> record) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(table_.path(), structure_.header, record));
  const uint32_t hash = LockHash(record);
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, Position*) -> Status {
        Position p;
        PX_RETURN_IF_ERROR(FindRecord(editor, ordinal, record, &p));
        PX_RETURN_IF_ERROR(locks_.CheckRecordFree(hash));
        return editor.Remove(p.chain_index, p.slot);
      },
      nullptr));
  if (locks_.holds_record() && locks_.record_hash() == hash) locks_.UnlockRecord();
  return Status::Ok();
}

Status TableWriter::LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh) {
  PX_RETURN_IF_ERROR(write_refusal::CheckRecordSize(table_.path(), structure_.header, record));
  PX_RETURN_IF_ERROR(TakeWriteLockToChange(false));
  ReleaseWriteLockOnExit unlock{*this};
  PX_RETURN_IF_ERROR(ReReadIfChangedUnderLock());
  // A record that could not be posted should not be edited either.
  PX_RETURN_IF_ERROR(PrepareForWriting());
  PX_RETURN_IF_ERROR(locks_.LockRecord(LockHash(record)));
  table_.DropCachedBlocks();
  ChainEditor reader(file_, table_.path(), structure_.header, structure_.chain,
                     structure_.free_blocks, key_length_, nullptr);
  Position p;
  Status found = FindRecord(reader, ordinal, record, &p);
  if (found.ok()) found = table_.ReadRecord(OrdinalOf(p.chain_index, p.slot), fresh);
  if (!found.ok()) locks_.UnlockRecord();
  return found;
}

void TableWriter::UnlockRecord() {
  locks_.UnlockRecord();
}

}  // namespace px
