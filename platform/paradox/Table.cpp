/*
 * Opens a Paradox table, checks its structure, and serves records by ordinal, their position in
 * chain order counted from 0. Open reads the header, walks the block chain and the free list, and
 * then opens the companion files; each step relies on what the steps before it have stored. The
 * chain walk fills `chain_` and `records_before_` in parallel, one entry per block, and FindRecord
 * uses both to turn an ordinal into a block and a slot. The read methods all go through FindRecord
 * and differ in what they make of the bytes it finds in `block_cache_`.
 */
#include "platform/paradox/Table.h"

#include <algorithm>

#include "platform/paradox/ByteCoding.h"
#include "platform/paradox/Cipher.h"
#include "platform/paradox/CodePage.h"
#include "platform/paradox/DataBlock.h"
#include "platform/paradox/FileReading.h"
#include "platform/paradox/MessageNumbers.h"
#include "platform/paradox/TablePassword.h"
#include "platform/paradox/TableWriter.h"

namespace px {
namespace {

// `why` is a clause without a full stop; this adds the path in front and the stop behind.
Status CorruptTable(const std::string& path, const std::string& why) {
  return Status(StatusCode::kCorrupt, "Die Tabelle '" + path + "' ist beschädigt: " + why + ".");
}

}  // namespace

// Defined here, after TableWriter.h is included, because destroying the unique_ptr `writer_` needs
// the complete type.
Table::~Table() = default;

StatusOr<std::unique_ptr<Table>> Table::Open(Env& env, const std::string& given_path,
                                             const OpenOptions& options) {
  auto resolved = env.MapPath(given_path);
  if (!resolved.ok()) return resolved.status();
  const std::string& db_path = resolved.value();
  std::unique_ptr<Table> table(new Table());
  table->path_ = db_path;
  table->read_only_ = options.read_only;
  OpenMode mode = OpenMode::kRead;
  if (!options.read_only) {
    // A missing file skips this test, so the error comes from env.Open and not from a misleading
    // message about write protection.
    if (env.Exists(db_path) && !env.IsWritable(db_path)) {
      return Status(StatusCode::kReadOnly, "Die Tabelle '" + db_path + "' ist schreibgeschützt.");
    }
    mode = OpenMode::kReadWrite;
  }
  auto file = env.Open(db_path, mode);
  if (!file.ok()) return file.status();
  table->file_ = std::move(file.value());
  // Waits for another program's post and rolls back a dead writer's journal;
  // posts stay out until the chain has been read.
  table->writer_ = std::make_unique<TableWriter>(*table, env);
  PX_RETURN_IF_ERROR(table->writer_->BeginOpen());
  // Taken after BeginOpen, so that the size is that of the file after any rollback. The header
  // checks and the chain walk both measure against it.
  auto size = table->file_->Size();
  if (!size.ok()) return size.status();
  table->file_size_ = size.value();

  PX_RETURN_IF_ERROR(table->ReadHeader());
  // The mark in the header stops only a writing open; with options.read_only the table still
  // opens.
  if (!options.read_only && table->header_.write_protected) {
    return Status(StatusCode::kReadOnly,
                  "Die Tabelle '" + db_path + "' ist als schreibgeschützt markiert.");
  }
  PX_RETURN_IF_ERROR(CheckTablePassword(table->header_, db_path, options.password));
  // The free list is checked against the finished chain, and the companions against the header and
  // the chain, so these three calls must keep their order.
  PX_RETURN_IF_ERROR(table->WalkChain());
  PX_RETURN_IF_ERROR(table->WalkFreeList());
  PX_RETURN_IF_ERROR(table->OpenCompanions(env, mode));
  table->writer_->EndOpen();
  return table;
}

// Fills `header_`, `code_page_` and `fields_`. The code page must be set before the loop, which
// uses it to turn the raw field names into UTF-8. The `required` and `default_value` members are
// filled later, by OpenCompanions.
Status Table::ReadHeader() {
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(TableHeader::ReadBytes(*file_, file_size_, &bytes));
  auto header = TableHeader::Parse(bytes, file_size_, path_);
  if (!header.ok()) return header.status();
  header_ = std::move(header.value());
  code_page_ = &CodePage::ForNumberOrFallback(header_.code_page);
  fields_.resize(header_.fields.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldDescriptor& d = header_.fields[i];
    FieldInfo& f = fields_[i];
    f.name = code_page_->ToUtf8(d.raw_name);
    f.type = d.type;
    f.size_byte = d.size_byte;
    f.length = d.length;
  }
  return Status::Ok();
}

// `length` is the least the caller needs: for an encrypted table `out` grows to a full block and
// `*present` may exceed `length`. `*present` counts the bytes the file really held, so callers
// compare it before they trust the content.
Status Table::ReadBlockBytes(uint16_t number, size_t length, std::vector<uint8_t>* out,
                             size_t* present) {
  // Encrypted blocks can only be decrypted whole.
  out->resize(header_.encrypted() ? header_.block_size : length);
  PX_RETURN_IF_ERROR(ReadPadded(*file_, header_.BlockOffset(number), *out, present));
  if (header_.encrypted()) cipher::DecryptBlock(*out, header_.encryption_key, number);
  return Status::Ok();
}

// Follows the `next` numbers from the header's first block until 0 and compares the chain's end,
// its length and its record total with the header. Any mismatch fails the open.
Status Table::WalkChain() {
  size_t key_length = 0;
  for (size_t i = 0; i < header_.key_field_count; ++i) key_length += header_.fields[i].length;
  chain_ = BlockChain(key_length);
  // Parsing the header checked this count against the file's size.
  chain_.Reserve(header_.used_blocks);
  records_before_.reserve(header_.used_blocks);
  // Block numbers start at 1, so the vector has one extra element and index 0 stays unused.
  std::vector<bool> visited(size_t{header_.file_blocks} + 1, false);
  BlockCache blocks;
  uint64_t records = 0;
  uint16_t previous = 0;
  for (uint16_t number = header_.first_block; number != 0;) {
    if (number > header_.file_blocks) {
      return CorruptTable(path_, "Block " + N(previous) + " verweist auf Block " +
                                     N(number) + " außerhalb der Datei");
    }
    // Tested before the block is loaded, so a chain 1, 2, 3, 2 is reported as a return to block 2
    // and not as a wrong predecessor.
    if (visited[number]) {
      return CorruptTable(path_, "die Blockkette kehrt zu Block " + N(number) + " zurück");
    }
    visited[number] = true;
    const uint64_t offset = header_.BlockOffset(number);
    // The last block may be cut short. With a 2048-byte header, 4096-byte blocks and a file of
    // 7168 bytes, block 2 starts at 6144 and has 1024 bytes present. The subtraction cannot wrap,
    // because header parsing made sure that each counted block starts inside the file.
    const uint64_t present = std::min<uint64_t>(header_.block_size, file_size_ - offset);
    // The last argument is the number of blocks behind this one in the file. The chain is not
    // known yet, so NextInFile cannot narrow it here.
    PX_RETURN_IF_ERROR(blocks.Load(*file_, header_, number, header_.file_blocks - number));
    const std::span<const uint8_t> bytes = blocks.Block(number);
    auto block =
        DataBlock::Parse(bytes, header_.record_size, header_.block_size, present, number, path_);
    if (!block.ok()) return block.status();
    // `previous` is 0 at the start, so the first block must name 0 as its predecessor.
    if (block->prev != previous) {
      return CorruptTable(path_, "Block " + N(number) + " nennt Block " + N(block->prev) +
                                     " als Vorgänger, erwartet war " + N(previous));
    }
    // The key fields come first in a record, so the bytes right after the block header are the key
    // of the block's first record. Without key fields the span is empty.
    chain_.Append(number, block->record_count, bytes.subspan(DataBlock::kHeaderSize, key_length));
    // Stores the total before this block is added: blocks with 3, 0 and 2 records give 0, 3, 3.
    records_before_.push_back(records);
    records += block->record_count;
    previous = number;
    number = block->next;
  }
  // For an empty table the loop never runs; `previous` is still 0 and matches a last block of 0.
  if (previous != header_.last_block) {
    return CorruptTable(path_, "die Blockkette endet bei Block " + N(previous) +
                                   ", der Kopf nennt Block " + N(header_.last_block));
  }
  if (chain_.size() != header_.used_blocks) {
    return CorruptTable(path_, "die Blockkette hat " + N(chain_.size()) +
                                   " Blöcke, der Kopf nennt " + N(header_.used_blocks));
  }
  // ChainIndexOf relies on this equality: every ordinal below the header's count then lies in some
  // block of the chain.
  if (records != header_.num_records) {
    return CorruptTable(path_, "die Blöcke enthalten " + N(records) +
                                   " Datensätze, der Kopf nennt " + N(header_.num_records));
  }
  return Status::Ok();
}

// Collects the free blocks in list order in `free_blocks_`. Needs the finished `chain_`, since a
// block must not be both in use and free.
Status Table::WalkFreeList() {
  std::vector<bool> in_chain(size_t{header_.file_blocks} + 1, false);
  for (const ChainBlock& block : chain_) in_chain[block.number] = true;
  std::vector<bool> seen(size_t{header_.file_blocks} + 1, false);
  std::vector<uint8_t> bytes;
  for (uint16_t number = header_.first_free_block; number != 0;) {
    if (number > header_.file_blocks) {
      return CorruptTable(path_, "die Liste freier Blöcke verweist auf Block " + N(number) +
                                     " außerhalb der Datei");
    }
    if (in_chain[number]) {
      return CorruptTable(
          path_, "Block " + N(number) + " ist zugleich belegt und als frei verzeichnet");
    }
    if (seen[number]) {
      return CorruptTable(path_,
                          "die Liste freier Blöcke kehrt zu Block " + N(number) + " zurück");
    }
    seen[number] = true;
    size_t got = 0;
    PX_RETURN_IF_ERROR(ReadBlockBytes(number, DataBlock::kHeaderSize, &bytes, &got));
    // With fewer bytes than a block header there is no link to follow, so the list cannot go on.
    if (got < DataBlock::kHeaderSize) {
      return CorruptTable(path_, "der freie Block " + N(number) + " fehlt in der Datei");
    }
    free_blocks_.push_back(number);
    // The first word of a free block is the number of the next one; 0 ends the list.
    number = LoadLe16(bytes.data());
  }
  return Status::Ok();
}

// Opens the files beside the table, in the order of their dependencies: the codec takes the BLOB
// file, and the validity checks are parsed with the codec. `mode` applies to the BLOB file alone;
// the index and the validity checks are opened for reading even when the table is writable.
Status Table::OpenCompanions(Env& env, OpenMode mode) {
  companions_ = CompanionFiles::Find(env, path_);
  if (!companions_.blobs.empty()) {
    auto blobs = BlobFile::Open(env, companions_.blobs, mode, header_.encryption_key);
    if (!blobs.ok()) return blobs.status();
    blobs_ = std::move(blobs.value());
  }
  std::vector<std::string> names;
  for (const FieldInfo& f : fields_) names.push_back(f.name);
  codec_ = std::make_unique<RecordCodec>(header_.fields, std::move(names), *code_page_, path_,
                                         blobs_.get());

  // An unkeyed table has no use for a .PX (a stale one may lie around).
  if (header_.keyed() && !companions_.primary_index.empty()) {
    auto file = env.Open(companions_.primary_index, OpenMode::kRead);
    if (!file.ok()) return file.status();
    auto index = PrimaryIndex::Read(*file.value(), companions_.primary_index, header_);
    if (!index.ok()) return index.status();
    PX_RETURN_IF_ERROR(index->CheckAgainst(header_, chain_));
    primary_index_ = std::make_unique<PrimaryIndex>(std::move(index.value()));
  }

  if (!companions_.validity_checks.empty()) {
    const std::string& val_path = companions_.validity_checks;
    auto file = env.Open(val_path, OpenMode::kRead);
    if (!file.ok()) return file.status();
    auto size = file.value()->Size();
    if (!size.ok()) return size.status();
    // Tested before the buffer is allocated, so an absurd size costs no memory.
    if (size.value() > ValidityChecks::kMaxFileSize) {
      return Status(StatusCode::kCorrupt,
                    "Die Gültigkeitsprüfungen '" + val_path + "' sind unplausibel groß.");
    }
    std::vector<uint8_t> bytes(size.value());
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(*file.value(), 0, bytes, &present));
    bytes.resize(present);
    auto checks = ValidityChecks::Parse(bytes, header_, *codec_, *code_page_, val_path);
    if (!checks.ok()) return checks.status();
    validity_checks_ = std::make_unique<ValidityChecks>(std::move(checks.value()));
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].required = validity_checks_->fields()[i].required;
      fields_[i].default_value = validity_checks_->fields()[i].default_value;
    }
  }
  return Status::Ok();
}

// Counts the blocks after this one that follow it both in the chain and in the file, capped by
// what the cache may hold. For chain blocks 4, 5, 6, 9 the answer at index 0 is 2, because 9 is
// not 7.
size_t Table::NextInFile(size_t chain_index) const {
  const uint16_t number = chain_[chain_index].number;
  const size_t most = BlockCache::kMaxBytes / header_.block_size;
  size_t after = 0;
  while (after < most && chain_index + after + 1 < chain_.size() &&
         chain_[chain_index + after + 1].number == number + after + 1) {
    ++after;
  }
  return after;
}

// Expects an ordinal below the record count. Reading in sequence is answered by the remembered
// block or the one after it; other jumps take a binary search. It updates `last_chain_index_` and
// is therefore not const.
size_t Table::ChainIndexOf(uint64_t ordinal) {
  const auto holds = [&](size_t i) {
    // The bounds come first because the index tried may lie past the end, and the `>=` test keeps
    // the unsigned subtraction from wrapping.
    return i < records_before_.size() && i < chain_.size() && ordinal >= records_before_[i] &&
           ordinal - records_before_[i] < chain_[i].record_count;
  };
  if (holds(last_chain_index_)) return last_chain_index_;
  if (holds(last_chain_index_ + 1)) return ++last_chain_index_;
  // Finds the first block that starts above the ordinal and steps back one. With starts 0, 3, 3
  // and counts 3, 0, 2, ordinal 3 gives index 2, so the empty block is passed over. The first
  // start is 0, so there is always an entry to step back to.
  const auto after = std::upper_bound(records_before_.begin(), records_before_.end(), ordinal);
  last_chain_index_ = static_cast<size_t>(after - records_before_.begin()) - 1;
  return last_chain_index_;
}

// The span returned points into `block_cache_`, so use or copy it before another call can load
// other blocks.
Status Table::FindRecord(uint64_t ordinal, std::span<const uint8_t>* bytes, size_t* chain_index,
                         uint32_t* slot) {
  if (ordinal >= RecordCount()) {
    return Status(StatusCode::kRecordNotFound,
                  "Die Tabelle '" + path_ + "' hat keinen Datensatz " + N(ordinal + 1) + ".");
  }
  *chain_index = ChainIndexOf(ordinal);
  const uint16_t number = chain_[*chain_index].number;
  if (!block_cache_.Has(number)) {
    PX_RETURN_IF_ERROR(block_cache_.Load(*file_, header_, number, NextInFile(*chain_index)));
  }
  *slot = static_cast<uint32_t>(ordinal - records_before_[*chain_index]);
  // Records lie back to back after the block header: with 50-byte records, slot 2 starts 100 bytes
  // behind it.
  const size_t start = DataBlock::kHeaderSize + size_t{*slot} * header_.record_size;
  *bytes = block_cache_.Block(number).subspan(start, header_.record_size);
  return Status::Ok();
}

Status Table::ReadRecord(uint64_t ordinal, Record* record) {
  std::span<const uint8_t> bytes;
  size_t chain_index = 0;
  uint32_t slot = 0;
  PX_RETURN_IF_ERROR(FindRecord(ordinal, &bytes, &chain_index, &slot));
  // Copies the bytes, so the record stays usable after the cache has moved on.
  record->bytes.assign(bytes.begin(), bytes.end());
  record->ordinal = ordinal;
  record->block = chain_[chain_index].number;
  record->slot = slot;
  return Status::Ok();
}

Status Table::CheckFieldIndex(size_t field) const {
  if (field < fields_.size()) return Status::Ok();
  return Status(StatusCode::kInvalidValue,
                "Die Tabelle '" + path_ + "' hat kein Feld " + N(field + 1) + ".");
}

// Decodes from the record's own copy, so no FindRecord is needed.
StatusOr<FieldValue> Table::Value(const Record& record, size_t field) const {
  PX_RETURN_IF_ERROR(CheckFieldIndex(field));
  return codec_->Decode(field, record.bytes);
}

StatusOr<FieldValue> Table::ReadValue(uint64_t ordinal, size_t field) {
  // Checked before FindRecord, so a wrong field number causes no block read.
  PX_RETURN_IF_ERROR(CheckFieldIndex(field));
  std::span<const uint8_t> bytes;
  size_t chain_index = 0;
  uint32_t slot = 0;
  PX_RETURN_IF_ERROR(FindRecord(ordinal, &bytes, &chain_index, &slot));
  return codec_->Decode(field, bytes);
}

Status Table::ReadValues(uint64_t ordinal, std::vector<FieldValue>* values) {
  std::span<const uint8_t> bytes;
  size_t chain_index = 0;
  uint32_t slot = 0;
  PX_RETURN_IF_ERROR(FindRecord(ordinal, &bytes, &chain_index, &slot));
  return codec_->DecodeRecord(bytes, values);
}

}  // namespace px
