/*
 * Writes a new table in one pass over its records. A layout, planned here or handed in, fixes
 * paths and sizes; Create opens the files under temporary names, BulkLoader checks the records and
 * packs them into blocks while feeding the index, and the .db header follows once the counts are
 * known. Only then are the files synced and published. An error on the way simply returns, and the
 * destructor of NewTableFiles removes what was made.
 */
#include "platform/paradox/create/TableCreator.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/create/NewTableFiles.h"
#include "platform/paradox/create/TableLayout.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DataBlock.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/IndexBuilder.h"

namespace px {
namespace {

constexpr size_t kBlobHeaderSize = 4096;

// The header block of a .MB without any BLOB in it, byte for byte as BDE
// writes it (every .MB header of the corpus starts like this).
std::vector<uint8_t> EmptyBlobFile() {
  std::vector<uint8_t> bytes(kBlobHeaderSize, 0);
  static constexpr uint8_t kStart[] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73,
                                       0x02, 0x00, 0x29, 0x00, 0x00, 0x10, 0x00,
                                       0x10, 0x00, 0x10, 0x40, 0x00, 0x00, 0x08};
  std::copy(std::begin(kStart), std::end(kStart), bytes.begin());
  bytes[0x29] = 0xA1;
  bytes[0x2A] = 0x02;
  return bytes;
}

// Streams records into full data blocks, chained 1..n in the order they
// come, and hands each block's first key to the index. Finished blocks are
// gathered and written kWriteBytes at a time: a write per 2 KiB block made
// the system calls a large part of a bulk load.
class BulkLoader {
 public:
  static constexpr size_t kWriteBytes = size_t{256} << 10;

  // Blocks of 2 KiB are gathered 128 at a time; a block larger than kWriteBytes still gets a
  // buffer of one. `index` is null for a table without a key. The layout, the file and the index
  // are only referred to, so they must outlive the loader.
  BulkLoader(const TableLayout& layout, File& db, IndexBuilder* index)
      : layout_(layout),
        db_(db),
        index_(index),
        blocks_per_write_(std::max<size_t>(1, kWriteBytes / layout.block_size())),
        pending_(blocks_per_write_ * layout.block_size(), 0),
        record_(layout.record_size(), 0) {}

  Status Load(RecordSource& records) {
    std::vector<FieldValue> values;
    return LoadEach([&] { return records.Next(&values); }, [&] { return Encode(values); });
  }

  // The span is overwritten by each Next, so Take copies the bytes into record_ before the
  // following call.
  Status Load(StoredRecordSource& records) {
    std::span<const uint8_t> record;
    return LoadEach([&] { return records.Next(&record); }, [&] { return Take(record); });
  }

  // Final only after Load has succeeded; without a Load they keep their initial values, which
  // describe a table without records.
  TableCounts counts() const { return counts_; }

 private:
  // Every record that `next` gives: `place` puts it into record_, checked,
  // and it goes into a block.
  template <typename Next, typename Place>
  Status LoadEach(Next next, Place place) {
    // The order matters: CheckKey reads the record that `place` has just put into record_, and
    // Append comes last so that a refused record is neither stored nor counted.
    while (true) {
      auto more = next();
      if (!more.ok()) return more.status();
      if (!more.value()) return Finish();
      PX_RETURN_IF_ERROR(place());
      PX_RETURN_IF_ERROR(CheckKey());
      PX_RETURN_IF_ERROR(Append());
    }
  }

  // Append counts a record only once it is in its block, so the one in hand is counts_.records +
  // 1: the very first is reported as 1.
  Status Refuse(StatusCode code, const std::string& why) const {
    return Status(code, "Datensatz " + std::to_string(counts_.records + 1) + " für die Tabelle '" +
                            layout_.db_path() + "': " + why + ".");
  }

  Status Encode(std::vector<FieldValue>& values) {
    const auto& fields = layout_.definition().fields;
    if (values.size() != fields.size()) {
      return Refuse(StatusCode::kInvalidValue, std::to_string(values.size()) + " Werte für " +
                                                   std::to_string(fields.size()) + " Felder");
    }
    // Numbered before RequireValue looks, so a blank counter passes even where the field is
    // required.
    if (auto counter = layout_.auto_increment_field()) {
      PX_RETURN_IF_ERROR(NumberCounter(values[*counter]));
    }
    // record_ still holds the previous record; clearing it keeps old bytes from showing through.
    std::fill(record_.begin(), record_.end(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
      PX_RETURN_IF_ERROR(RequireValue(i, values[i]));
      PX_RETURN_IF_ERROR(EncodeField(i, values[i]));
    }
    if (auto counter = layout_.auto_increment_field()) NoteCounter(values[*counter]);
    return Status::Ok();
  }

  // A stored record gets the checks Encode gives its values; only the
  // fields those checks look at are decoded.
  Status Take(std::span<const uint8_t> record) {
    // Must come before the copy, which would otherwise run past the end of record_.
    if (record.size() != record_.size()) {
      return Refuse(StatusCode::kInvalidValue, std::to_string(record.size()) +
                                                   " Bytes für einen Datensatz von " +
                                                   std::to_string(record_.size()) + " Bytes");
    }
    std::copy(record.begin(), record.end(), record_.begin());
    std::optional<FieldValue> counter_value;
    if (auto counter = layout_.auto_increment_field()) {
      auto decoded = layout_.codec().Decode(*counter, record_);
      if (!decoded.ok()) return decoded.status();
      counter_value = std::move(decoded.value());
      PX_RETURN_IF_ERROR(NumberCounter(*counter_value));
    }
    const auto& fields = layout_.definition().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      // An empty optional equals no index, so without a counter field this branch is never entered
      // and counter_value is not dereferenced.
      if (i == layout_.auto_increment_field()) {
        PX_RETURN_IF_ERROR(RequireValue(i, *counter_value));
        // Written back because NumberCounter may have replaced a blank with a number.
        PX_RETURN_IF_ERROR(EncodeField(i, *counter_value));
      } else if (fields[i].required) {
        auto decoded = layout_.codec().Decode(i, record_);
        if (!decoded.ok()) return decoded.status();
        PX_RETURN_IF_ERROR(RequireValue(i, decoded.value()));
      }
    }
    if (counter_value) NoteCounter(*counter_value);
    return Status::Ok();
  }

  // A blank Autoincrement field gets the next number, as BDE gives it.
  Status NumberCounter(FieldValue& value) const {
    if (value.is_null()) {
      // One more than the highest number so far: after 1, 2 and 7 a blank becomes 8. The sum is
      // formed in 64 bits, so it cannot wrap at the 32-bit limit.
      value = FieldValue::Integer(int64_t{counts_.auto_increment} + 1);
    } else if (value.kind() == FieldValue::Kind::kInteger && value.integer() <= 0) {
      return Refuse(StatusCode::kInvalidValue,
                    "ein Zähler beginnt bei 1, nicht bei " + std::to_string(value.integer()));
    }
    return Status::Ok();
  }

  // Keeps the maximum, not the latest: a 3 given after a 7 leaves the counter at 7, so the next
  // blank still gets 8.
  void NoteCounter(const FieldValue& value) {
    if (value.is_null()) return;
    counts_.auto_increment =
        std::max(counts_.auto_increment, static_cast<uint32_t>(value.integer()));
  }

  Status RequireValue(size_t i, const FieldValue& value) const {
    const FieldDefinition& field = layout_.definition().fields[i];
    if (field.required && value.is_null()) {
      return Refuse(StatusCode::kInvalidValue, "das Feld '" + field.name + "' muss einen Wert haben");
    }
    return Status::Ok();
  }

  // Keeps the codec's status code and puts the record's number before its message, as the codec
  // sees only one field.
  Status EncodeField(size_t i, const FieldValue& value) {
    Status encoded = layout_.codec().Encode(i, value, record_);
    if (!encoded.ok()) {
      return Status(encoded.code(),
                    "Datensatz " + std::to_string(counts_.records + 1) + ": " + encoded.message());
    }
    return Status::Ok();
  }

  // Keys must rise strictly, so comparing with the previous record alone also finds duplicates: 1,
  // 2, 2 is refused as an existing key, 1, 3, 2 as out of order. The first record has nothing to
  // be compared with, so an unknown sort order shows up at the second.
  Status CheckKey() {
    if (!layout_.keyed()) return Status::Ok();
    const KeyOrder& order = layout_.key_order();
    if (counts_.records > 0) {
      switch (order.StepFrom(previous_key_, record_)) {
        case KeyOrder::Step::kAscending:
          break;
        case KeyOrder::Step::kSameKey:
          return Refuse(StatusCode::kKeyViolation, "den Schlüssel gibt es schon");
        case KeyOrder::Step::kOutOfOrder:
          return Refuse(StatusCode::kInvalidValue,
                        "der Schlüssel kommt in der Sortierfolge der Tabelle vor dem des "
                        "vorigen Datensatzes");
        case KeyOrder::Step::kUndecided: {
          const std::string& driver = layout_.definition().language_driver;
          return Refuse(StatusCode::kUnsupported,
                        "die Sortierfolge des Sprachtreibers '" + driver +
                            "' ist unbekannt, Schlüssel aus Text lassen sich darin nicht ordnen");
        }
      }
    }
    // The key is the leading part of the record, kept in its stored form.
    previous_key_.assign(record_.begin(), record_.begin() + order.key_length());
    return Status::Ok();
  }

  // The block being filled, in the gathered ones.
  std::span<uint8_t> Block() {
    return std::span(pending_).subspan(pending_blocks_ * layout_.block_size(),
                                       layout_.block_size());
  }

  Status Append() {
    if (in_block_ == layout_.records_per_block()) PX_RETURN_IF_ERROR(EndBlock(/*last=*/false));
    if (in_block_ == 0) {
      // Checked before counting, so the block number never goes past the limit.
      if (counts_.blocks == TableLayout::kMaxBlocks) {
        return Refuse(StatusCode::kUnsupported,
                      "mehr als 65535 Blöcke; größere Blöcke würden helfen");
      }
      // Counted when opened, not when completed: from here on counts_.blocks is the number of the
      // block being filled, which EndBlock and WritePending rely on.
      ++counts_.blocks;
    }
    // Records lie back to back behind the block header; with in_block_ at 3 the new one starts
    // three record lengths after it.
    std::copy(record_.begin(), record_.end(),
              Block().begin() + DataBlock::kHeaderSize + size_t{in_block_} * record_.size());
    ++in_block_;
    ++counts_.records;
    return Status::Ok();
  }

  // in_block_ is 0 here only if no record came at all, since Append never leaves a new block
  // empty. Such a table gets no data block.
  Status Finish() {
    if (in_block_ > 0) PX_RETURN_IF_ERROR(EndBlock(/*last=*/true));
    return WritePending();
  }

  // Completes the block being filled. A block is completed only when the
  // record after it has come (or the end), so that its "next" link is known.
  Status EndBlock(bool last) {
    const uint16_t number = counts_.blocks;
    const std::span<uint8_t> block = Block();
    // Zero ends the chain on either side. Three blocks get the next and previous links 2 and 0, 3
    // and 1, 0 and 2.
    DataBlock::EncodeHeader(last ? 0 : static_cast<uint16_t>(number + 1),
                            static_cast<uint16_t>(number - 1), in_block_, layout_.record_size(),
                            block.first<DataBlock::kHeaderSize>());
    // Must precede the encryption, which works in place: the index takes the first key from the
    // block's plain bytes.
    if (index_ != nullptr) {
      PX_RETURN_IF_ERROR(
          index_->Add({block.data() + DataBlock::kHeaderSize, layout_.key_order().key_length()},
                      number, in_block_));
    }
    if (layout_.encryption_key() != 0) {
      cipher::EncryptBlock(block, layout_.encryption_key(), number);
    }
    in_block_ = 0;
    // Writing as soon as the buffer is full guarantees that Block() has room for the next one.
    if (++pending_blocks_ == blocks_per_write_) return WritePending();
    return Status::Ok();
  }

  // Writes the completed blocks gathered so far, the last of them numbered
  // counts_.blocks.
  Status WritePending() {
    if (pending_blocks_ == 0) return Status::Ok();
    const size_t bytes = pending_blocks_ * layout_.block_size();
    // Blocks count from 1. With 128 gathered and block 256 just completed, the first is 129, which
    // lies 128 block lengths after the header.
    const uint64_t first = counts_.blocks - pending_blocks_ + 1;
    PX_RETURN_IF_ERROR(db_.WriteAt(layout_.header_size() + (first - 1) * layout_.block_size(),
                                   std::span(pending_).first(bytes)));
    // The buffer is used again, and a block that is not full must end in zeros, not in records of
    // an earlier one.
    std::fill_n(pending_.begin(), bytes, 0);
    pending_blocks_ = 0;
    return Status::Ok();
  }

  const TableLayout& layout_;
  File& db_;
  IndexBuilder* index_;
  size_t blocks_per_write_;
  std::vector<uint8_t> pending_;  // blocks_per_write_ blocks, zero where unused
  size_t pending_blocks_ = 0;     // completed blocks at the start of pending_
  std::vector<uint8_t> record_;
  std::vector<uint8_t> previous_key_;
  // Records in the block being filled; 0 tells Append to open a new one.
  uint32_t in_block_ = 0;
  TableCounts counts_;
};

template <typename Source>
Status Create(Env& env, const TableLayout& layout, Source* records, NewTableFiles& files) {
  const std::string& db_path = layout.db_path();
  // Has to run before the search below, which would take the companions of a create that died for
  // an existing table.
  PX_RETURN_IF_ERROR(files.RemoveLeftovers());
  // All four are looked for, even those this table will not have: a foreign .val or .mb must not
  // end up beside the new .db.
  for (const char* extension : {".db", ".px", ".val", ".mb"}) {
    const std::string existing = CompanionFiles::FindOne(env, db_path, extension);
    if (!existing.empty()) return NewTableFiles::AlreadyThere(existing);
  }
  // First of all files, because NewTableFiles locks the first entry and publishes it last.
  auto db = files.Create(db_path);
  if (!db.ok()) return db.status();
  // Stays null for a table without a key. The File itself belongs to `files`, as do those below.
  File* index_file = nullptr;
  if (layout.keyed()) {
    auto created = files.Create(layout.index_path());
    if (!created.ok()) return created.status();
    index_file = created.value();
  }
  File* checks_file = nullptr;
  if (!layout.checks_path().empty()) {
    auto created = files.Create(layout.checks_path());
    if (!created.ok()) return created.status();
    checks_file = created.value();
  }
  File* blobs_file = nullptr;
  if (!layout.blobs_path().empty()) {
    auto created = files.Create(layout.blobs_path());
    if (!created.ok()) return created.status();
    blobs_file = created.value();
  }

  // Started before the load, since each completed block hands over its first key.
  std::unique_ptr<IndexBuilder> index;
  if (index_file != nullptr) {
    auto started = IndexBuilder::Start(*index_file, layout.index_path(), layout.index_layout());
    if (!started.ok()) return started.status();
    index = std::make_unique<IndexBuilder>(std::move(started.value()));
  }
  BulkLoader loader(layout, *db.value(), index.get());
  if (records != nullptr) PX_RETURN_IF_ERROR(loader.Load(*records));
  // Only now has the last block's key been added.
  if (index) PX_RETURN_IF_ERROR(index->Finish());
  if (checks_file != nullptr) {
    PX_RETURN_IF_ERROR(checks_file->WriteAt(0, layout.EncodeValidityChecks()));
  }
  if (blobs_file != nullptr) {
    std::vector<uint8_t> blob_header = EmptyBlobFile();
    if (layout.encryption_key() != 0) cipher::EncryptBlob(blob_header, layout.encryption_key());
    PX_RETURN_IF_ERROR(blobs_file->WriteAt(0, blob_header));
  }
  // The loader writes from header_size() onwards and leaves this space free; the counts that go
  // into it are known only after the load.
  PX_RETURN_IF_ERROR(db.value()->WriteAt(0, layout.EncodeHeader(loader.counts())));
  // Contents must be durable before the renames, or a crash could leave a final name on a
  // half-written file.
  PX_RETURN_IF_ERROR(files.SyncAll());
  return files.Publish();
}

// A plan that fails returns before any file is touched. The layout lives on this stack frame,
// which outlasts the loader that refers to it.
template <typename Source>
Status PlanAndCreate(Env& env, const std::string& db_path, const TableSpec& definition,
                     Source* records) {
  auto layout = TableLayout::Plan(db_path, definition);
  if (!layout.ok()) return layout.status();
  NewTableFiles files(env, db_path);
  return Create(env, layout.value(), records, files);
}

}  // namespace

// `records` may be null for an empty table, but a bare nullptr fits the next overload equally
// well, so the caller must give the pointer its type.
Status CreateTable(Env& env, const std::string& db_path, const TableSpec& definition,
                   RecordSource* records) {
  return PlanAndCreate(env, db_path, definition, records);
}

Status CreateTable(Env& env, const std::string& db_path, const TableSpec& definition,
                   StoredRecordSource* records) {
  return PlanAndCreate(env, db_path, definition, records);
}

// For a layout that is already planned; the path comes from it, so that the temporary names and
// the layout cannot disagree.
Status CreateTable(Env& env, const TableLayout& layout, StoredRecordSource* records) {
  NewTableFiles files(env, layout.db_path());
  return Create(env, layout, records, files);
}

}  // namespace px
