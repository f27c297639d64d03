/*
 * Opens a table, checks its structure and serves records by their position in key order. Opening
 * reads the header, follows the block chain and the free list, and then loads the blob file, the
 * primary index and the validity checks, each step building on what the one before has
 * established. The chain and the running record totals then turn an ordinal into a block and a
 * slot, and the block cache supplies the bytes. After a change by another program, ReReadStructure
 * repeats the structural part on the same handle, provided the record layout is unchanged.
 */
#include "platform/paradox/table/Table.h"

#include <algorithm>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/env/FileReading.h"
#include "platform/paradox/env/ReadAheadFile.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/format/DataBlock.h"
#include "platform/paradox/format/TablePassword.h"
#include "platform/paradox/table/TableWriter.h"
#include "platform/paradox/text/CodePage.h"

namespace px {
namespace {

// `why` continues the sentence after a colon, so it starts in lower case unless with a noun and
// has no full stop.
Status CorruptTable(const std::string& path, const std::string& why) {
  return Status(StatusCode::kCorrupt, "Die Tabelle '" + path + "' ist beschädigt: " + why + ".");
}

}  // namespace

// Destroying a unique_ptr needs the complete type, and TableWriter is complete here through its
// include.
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
    // A missing file is not reported as write-protected; it passes on to the Open below, which
    // gives its own error.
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
  // One listing of the folder finds the companions for the open and the
  // writer, and names the journal unless the resolved table lies in another
  // folder.
  FolderListing listing;
  table->companions_ = CompanionFiles::Find(env, db_path, &listing);
  WriterHost& host = *table;
  // Created before anything is read, since its sharing object has to guard the reading that
  // follows. The structure it refers to is still empty at this point.
  table->writer_ = std::make_unique<TableWriter>(host, env, *table->file_, table->structure_,
                                                 table->companions_, listing, options.read_only);
  PX_RETURN_IF_ERROR(table->writer_->sharing.BeginOpen());
  // The check runs once the header is known and before the chain is walked, so a wrong password or
  // a write-protected table is refused before data blocks are parsed as records.
  PX_RETURN_IF_ERROR(table->ReadStructure([&](const TableHeader& header) {
    if (!options.read_only && header.write_protected) {
      return Status(StatusCode::kReadOnly,
                    "Die Tabelle '" + db_path + "' ist als schreibgeschützt markiert.");
    }
    return CheckTablePassword(header, db_path, options.password);
  }));
  PX_RETURN_IF_ERROR(table->OpenCompanions(env, mode));
  // Ends the opening only after the companions are read too, so that table, index and checks
  // belong to the same state.
  table->writer_->sharing.EndOpen();
  return table;
}

// The order matters: the old cache is dropped before ReadHeader fills it anew, and the free list
// is compared with the chain just walked. `accept` sees the new header, which has already replaced
// the old one in structure_, so a caller that wants to compare them must save the old values
// first.
Status Table::ReadStructure(const HeaderCheck& accept) {
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  structure_.file_size = size.value();
  ForgetChain();
  PX_RETURN_IF_ERROR(ReadHeader());
  PX_RETURN_IF_ERROR(accept(structure_.header));
  PX_RETURN_IF_ERROR(WalkChain());
  return WalkFreeList();
}

Status Table::ReReadStructure(Env& env) {
  // Another program may have restructured the table; what we decode records
  // with must stay valid, so such a table has to be opened anew.
  const auto layout_of = [](const TableHeader& header) {
    std::vector<std::pair<FieldType, uint8_t>> layout;
    for (const FieldDescriptor& f : header.fields) layout.emplace_back(f.type, f.size_byte);
    return layout;
  };
  // Taken before ReadStructure overwrites the header. The comparison covers type and size byte of
  // each field in order, and the number of key fields; a change in the record count or the blocks
  // is what a re-read is for.
  const auto layout = layout_of(structure_.header);
  const uint16_t key_fields = structure_.header.key_field_count;
  Status status = ReadStructure([&](const TableHeader& header) {
    if (layout_of(header) != layout || header.key_field_count != key_fields) {
      return Status(StatusCode::kUnsupported,
                    "Der Aufbau der Tabelle '" + path_ +
                        "' wurde von einem anderen Programm geändert; bitte öffnen Sie sie neu.");
    }
    return Status::Ok();
  });
  // The index is read again as well, because it has to match the new chain.
  if (status.ok()) status = ReadPrimaryIndex(env);
  if (!status.ok()) {
    // Whatever was read halfway must not be used.
    ForgetChain();
    // The count is reset together with the chain, so the header does not promise records that can
    // no longer be located.
    structure_.header.num_records = 0;
  }
  return status;
}

// These belong together: records_before is indexed like the chain, and cached blocks are found
// through the chain's numbers.
void Table::ForgetChain() {
  structure_.chain.Clear();
  structure_.records_before.clear();
  structure_.free_blocks.clear();
  block_cache_.Clear();
}

// Leaves the chain and the totals in place; the next FindRecord fetches its block from the file
// again.
void Table::DropCachedBlocks() {
  block_cache_.Clear();
}

Status Table::ReadHeader() {
  // The first blocks come along with the header, for the walk of the chain.
  PX_RETURN_IF_ERROR(block_cache_.LoadStart(*file_, structure_.file_size));
  auto header = TableHeader::Parse(TableHeader::BytesAmong(block_cache_.start()),
                                   structure_.file_size, path_);
  if (!header.ok()) return header.status();
  structure_.header = std::move(header.value());
  // The loaded bytes can be divided into blocks only now, since the header and block sizes come
  // from the parsed header.
  block_cache_.AdoptStart(structure_.header);
  code_page_ = &CodePage::ForNumberOrFallback(structure_.header.code_page);
  // On a re-read resize keeps the existing elements, and the loop sets only what the header tells,
  // so the required flags and default values from the validity checks survive.
  fields_.resize(structure_.header.fields.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldDescriptor& d = structure_.header.fields[i];
    FieldInfo& f = fields_[i];
    f.name = code_page_->ToUtf8(d.raw_name);
    f.type = d.type;
    f.size_byte = d.size_byte;
    f.length = d.length;
  }
  return Status::Ok();
}

// `out` may come back longer than `length`: for an encrypted table it holds the whole block. Bytes
// the file does not have are padded, so the caller must look at `present` before relying on them.
Status Table::ReadBlockBytes(uint16_t number, size_t length, std::vector<uint8_t>* out,
                             size_t* present) {
  const TableHeader& header = structure_.header;
  // Encrypted blocks can only be decrypted whole.
  out->resize(header.encrypted() ? header.block_size : length);
  PX_RETURN_IF_ERROR(ReadPadded(*file_, header.BlockOffset(number), *out, present));
  if (header.encrypted()) cipher::DecryptBlock(*out, header.encryption_key, number);
  return Status::Ok();
}

// Follows the next links from the first block and records number, count and first key of each
// block. The walk ends even on a damaged chain, because a block met twice is an error and there
// are at most file_blocks of them.
Status Table::WalkChain() {
  const TableHeader& header = structure_.header;
  BlockChain& chain = structure_.chain;
  // The key fields lead the record, so their lengths add up to the number of bytes to keep.
  // Without key fields this is 0 and the chain stores empty keys.
  size_t key_length = 0;
  for (size_t i = 0; i < header.key_field_count; ++i) key_length += header.fields[i].length;
  chain = BlockChain(key_length);
  // Parsing the header checked this count against the file's size.
  chain.Reserve(header.used_blocks);
  structure_.records_before.reserve(header.used_blocks);
  std::vector<bool> visited(size_t{header.file_blocks} + 1, false);
  // The walk reads through the table's cache: a table small enough is then
  // in memory when its records are read.
  BlockCache& blocks = block_cache_;
  uint64_t records = 0;
  uint16_t previous = 0;
  for (uint16_t number = header.first_block; number != 0;) {
    // Must come before the lookup in `visited`, which has room only for numbers up to file_blocks.
    if (number > header.file_blocks) {
      return CorruptTable(path_, "Block " + NumberText(previous) + " verweist auf Block " +
                                     NumberText(number) + " außerhalb der Datei");
    }
    if (visited[number]) {
      return CorruptTable(path_, "die Blockkette kehrt zu Block " + NumberText(number) + " zurück");
    }
    visited[number] = true;
    const uint64_t offset = header.BlockOffset(number);
    // The last block of a file may be cut short: with 2048-byte blocks and 1500 bytes left,
    // present is 1500, and Parse is told so.
    const uint64_t present = std::min<uint64_t>(header.block_size, structure_.file_size - offset);
    // The last argument is how many blocks follow this one in the file, which is as far as the
    // cache may read ahead.
    PX_RETURN_IF_ERROR(blocks.Load(*file_, header, number, header.file_blocks - number));
    const std::span<const uint8_t> bytes = blocks.Block(number);
    auto block =
        DataBlock::Parse(bytes, header.record_size, header.block_size, present, number, path_);
    if (!block.ok()) return block.status();
    // The first block must name 0 as its predecessor, which is what `previous` starts with.
    if (block->prev != previous) {
      return CorruptTable(path_, "Block " + NumberText(number) + " nennt Block " +
                                     NumberText(block->prev) + " als Vorgänger, erwartet war " +
                                     NumberText(previous));
    }
    // In an empty block these bytes are no real key; that does no harm, as
    // PrimaryIndex::CheckAgainst skips blocks without records.
    chain.Append(number, block->record_count, bytes.subspan(DataBlock::kHeaderSize, key_length));
    // Stored before this block's count is added, so it is the ordinal of the block's first record.
    // Counts of 10, 0 and 5 give 0, 10 and 10.
    structure_.records_before.push_back(records);
    records += block->record_count;
    previous = number;
    number = block->next;
  }
  // For a table without blocks the loop does not run, and `previous`, the chain size and the total
  // are all 0, which the header must then say too.
  if (previous != header.last_block) {
    return CorruptTable(path_, "die Blockkette endet bei Block " + NumberText(previous) +
                                   ", der Kopf nennt Block " + NumberText(header.last_block));
  }
  if (chain.size() != header.used_blocks) {
    return CorruptTable(path_, "die Blockkette hat " + NumberText(chain.size()) +
                                   " Blöcke, der Kopf nennt " + NumberText(header.used_blocks));
  }
  if (records != header.num_records) {
    return CorruptTable(path_, "die Blöcke enthalten " + NumberText(records) +
                                   " Datensätze, der Kopf nennt " + NumberText(header.num_records));
  }
  return Status::Ok();
}

// Needs the finished chain, since a block must not be both in use and free. The numbers are
// collected in list order, and `seen` stops a list that runs in a circle.
Status Table::WalkFreeList() {
  const TableHeader& header = structure_.header;
  std::vector<bool> in_chain(size_t{header.file_blocks} + 1, false);
  for (const ChainBlock& block : structure_.chain) in_chain[block.number] = true;
  std::vector<bool> seen(size_t{header.file_blocks} + 1, false);
  std::vector<uint8_t> bytes;
  for (uint16_t number = header.first_free_block; number != 0;) {
    if (number > header.file_blocks) {
      return CorruptTable(path_, "die Liste freier Blöcke verweist auf Block " +
                                     NumberText(number) + " außerhalb der Datei");
    }
    if (in_chain[number]) {
      return CorruptTable(
          path_, "Block " + NumberText(number) + " ist zugleich belegt und als frei verzeichnet");
    }
    if (seen[number]) {
      return CorruptTable(
          path_, "die Liste freier Blöcke kehrt zu Block " + NumberText(number) + " zurück");
    }
    seen[number] = true;
    size_t got = 0;
    PX_RETURN_IF_ERROR(ReadBlockBytes(number, DataBlock::kHeaderSize, &bytes, &got));
    // Without this check the padding would be taken for a link and could end the list unnoticed.
    if (got < DataBlock::kHeaderSize) {
      return CorruptTable(path_, "der freie Block " + NumberText(number) + " fehlt in der Datei");
    }
    structure_.free_blocks.push_back(number);
    // A free block's first two bytes, little-endian, name the next free one; 0 ends the list.
    number = LoadLe16(bytes.data());
  }
  return Status::Ok();
}

// The blob file must be open before the codec is made, which receives a plain pointer to it, and
// the codec before the validity checks, whose default values are parsed with it.
Status Table::OpenCompanions(Env& env, OpenMode mode) {
  // A roll back may have removed a file that the post had added.
  if (rolled_back_on_open()) companions_ = CompanionFiles::Find(env, path_);
  if (!companions_.blobs.empty()) {
    auto blobs = BlobFile::Open(env, companions_.blobs, mode, structure_.header.encryption_key);
    if (!blobs.ok()) return blobs.status();
    blobs_ = std::move(blobs.value());
  }
  std::vector<std::string> names;
  for (const FieldInfo& f : fields_) names.push_back(f.name);
  codec_ = std::make_unique<RecordCodec>(structure_.header.fields, std::move(names), *code_page_,
                                         path_, blobs_.get());

  PX_RETURN_IF_ERROR(ReadPrimaryIndex(env));

  if (!companions_.validity_checks.empty()) {
    const std::string& val_path = companions_.validity_checks;
    auto file = env.Open(val_path, OpenMode::kRead);
    if (!file.ok()) return file.status();
    auto size = file.value()->Size();
    if (!size.ok()) return size.status();
    // Checked before the buffer is allocated, so a damaged or foreign file cannot demand any
    // amount of memory.
    if (size.value() > ValidityChecks::kMaxFileSize) {
      return Status(StatusCode::kCorrupt,
                    "Die Gültigkeitsprüfungen '" + val_path + "' sind unplausibel groß.");
    }
    std::vector<uint8_t> bytes(size.value());
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(*file.value(), 0, bytes, &present));
    // If the file turns out shorter than its reported size, the padding is cut off and the parser
    // sees only bytes that were read.
    bytes.resize(present);
    auto checks = ValidityChecks::Parse(bytes, structure_.header, *codec_, *code_page_, val_path);
    if (!checks.ok()) return checks.status();
    validity_checks_ = std::make_unique<ValidityChecks>(std::move(checks.value()));
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].required = validity_checks_->fields()[i].required;
      fields_[i].default_value = validity_checks_->fields()[i].default_value;
    }
  }
  return Status::Ok();
}

// Runs after the chain has been walked, on opening and on every re-read. The new index replaces
// the old one only after it has passed the comparison with the chain; on failure primary_index_ is
// left as it was.
Status Table::ReadPrimaryIndex(Env& env) {
  // An unkeyed table has no use for a .PX (a stale one may lie around).
  if (!structure_.header.keyed() || companions_.primary_index.empty()) return Status::Ok();
  auto file = env.Open(companions_.primary_index, OpenMode::kRead);
  if (!file.ok()) return file.status();
  // The header and every block of the tree are read, a few bytes at a time.
  ReadAheadFile read_ahead(std::move(file).value());
  auto index = PrimaryIndex::Read(read_ahead, companions_.primary_index, structure_.header);
  if (!index.ok()) return index.status();
  PX_RETURN_IF_ERROR(index->CheckAgainst(structure_.header, structure_.chain));
  primary_index_ = std::make_unique<PrimaryIndex>(std::move(index.value()));
  return Status::Ok();
}

// Counts the blocks after this one that follow it both in the chain and in the file, so one read
// can fetch them together. A chain of 4, 5, 6, 9 gives 2 at index 0 and 0 at index 2. The cache's
// size limits the result.
size_t Table::NextInFile(size_t chain_index) const {
  const BlockChain& chain = structure_.chain;
  const uint16_t number = chain.number(chain_index);
  const size_t most = BlockCache::kMaxBytes / structure_.header.block_size;
  size_t after = 0;
  while (after < most && chain_index + after + 1 < chain.size() &&
         chain.number(chain_index + after + 1) == number + after + 1) {
    ++after;
  }
  return after;
}

// The ordinal must be below the record count. Reading in order is answered by the remembered block
// or the one after it; other ordinals take a binary search.
size_t Table::ChainIndexOf(uint64_t ordinal) {
  const BlockChain& chain = structure_.chain;
  const std::vector<uint64_t>& before = structure_.records_before;
  // The remembered index is not reset when the chain is read anew. The bounds and the range are
  // therefore tested each time, and an outdated index simply misses.
  const auto holds = [&](size_t i) {
    return i < before.size() && i < chain.size() && ordinal >= before[i] &&
           ordinal - before[i] < chain.record_count(i);
  };
  if (holds(last_chain_index_)) return last_chain_index_;
  if (holds(last_chain_index_ + 1)) return ++last_chain_index_;
  // Finds the first block that starts after the ordinal and steps back one. With starts 0, 10 and
  // 10 (the middle block being empty), ordinal 10 gives index 2, the block that has the record,
  // and ordinal 9 gives index 0. The first start is 0, so there is always a block to step back to.
  const auto after = std::upper_bound(before.begin(), before.end(), ordinal);
  last_chain_index_ = static_cast<size_t>(after - before.begin()) - 1;
  return last_chain_index_;
}

// `bytes` is a view into the block cache, good only until the cache is next loaded or cleared;
// callers copy or decode it at once.
Status Table::FindRecord(uint64_t ordinal, std::span<const uint8_t>* bytes, size_t* chain_index,
                         uint32_t* slot) {
  const TableHeader& header = structure_.header;
  // Ordinals count from 0, while the message counts from 1 for the user.
  if (ordinal >= RecordCount()) {
    return Status(StatusCode::kRecordNotFound, "Die Tabelle '" + path_ + "' hat keinen Datensatz " +
                                                   NumberText(ordinal + 1) + ".");
  }
  *chain_index = ChainIndexOf(ordinal);
  const uint16_t number = structure_.chain.number(*chain_index);
  if (!block_cache_.Has(number)) {
    PX_RETURN_IF_ERROR(block_cache_.Load(*file_, header, number, NextInFile(*chain_index)));
  }
  *slot = static_cast<uint32_t>(ordinal - structure_.records_before[*chain_index]);
  // Records lie back to back after the block header: slot 3 of 40-byte records starts 120 bytes
  // behind it.
  const size_t start = DataBlock::kHeaderSize + size_t{*slot} * header.record_size;
  *bytes = block_cache_.Block(number).subspan(start, header.record_size);
  return Status::Ok();
}

// Copies the bytes out, so the record stays usable when the cache moves on to other blocks.
Status Table::ReadRecord(uint64_t ordinal, Record* record) {
  std::span<const uint8_t> bytes;
  size_t chain_index = 0;
  uint32_t slot = 0;
  PX_RETURN_IF_ERROR(FindRecord(ordinal, &bytes, &chain_index, &slot));
  record->bytes.assign(bytes.begin(), bytes.end());
  record->ordinal = ordinal;
  record->block = structure_.chain[chain_index].number;
  record->slot = slot;
  return Status::Ok();
}

Status Table::CheckFieldIndex(size_t field) const {
  if (field < fields_.size()) return Status::Ok();
  return Status(StatusCode::kInvalidValue,
                "Die Tabelle '" + path_ + "' hat kein Feld " + NumberText(field + 1) + ".");
}

// Decodes from the caller's copy and so does not depend on the block cache.
StatusOr<FieldValue> Table::Value(const Record& record, size_t field) const {
  PX_RETURN_IF_ERROR(CheckFieldIndex(field));
  return codec_->Decode(field, record.bytes);
}

// The field is checked first, so a wrong number fails before a block is loaded. Decoding straight
// from the cache saves the copy that ReadRecord makes.
Status Table::ReadValue(uint64_t ordinal, size_t field, FieldValue* value) {
  PX_RETURN_IF_ERROR(CheckFieldIndex(field));
  std::span<const uint8_t> bytes;
  size_t chain_index = 0;
  uint32_t slot = 0;
  PX_RETURN_IF_ERROR(FindRecord(ordinal, &bytes, &chain_index, &slot));
  return codec_->DecodeInto(field, bytes, value);
}

// Looks the record up once for all its fields, where calling ReadValue for each would repeat the
// search.
Status Table::ReadValues(uint64_t ordinal, std::vector<FieldValue>* values) {
  std::span<const uint8_t> bytes;
  size_t chain_index = 0;
  uint32_t slot = 0;
  PX_RETURN_IF_ERROR(FindRecord(ordinal, &bytes, &chain_index, &slot));
  return codec_->DecodeRecord(bytes, values);
}

}  // namespace px
