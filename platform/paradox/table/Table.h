#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/BlobFile.h"
#include "platform/paradox/format/FieldValue.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/format/ValidityChecks.h"
#include "platform/paradox/table/BlockCache.h"
#include "platform/paradox/table/BlockChain.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/PrimaryIndex.h"
#include "platform/paradox/table/Record.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

class CodePage;
struct TableWriter;

struct OpenOptions {
  bool read_only = true;
  std::string password;  // UTF-8; needed only for encrypted tables
};

// A field of the table as the program sees it.
struct FieldInfo {
  std::string name;  // UTF-8
  FieldType type = FieldType::kAlpha;
  uint8_t size_byte = 0;     // length, or the decimals of a BCD field
  uint16_t length = 0;       // bytes in a record
  bool required = false;     // from the .VAL
  FieldValue default_value;  // from the .VAL; null: none
};

// An open Paradox table (.DB with its .PX, .VAL and .MB).
//
// Opening reads the header, walks the block chain (block numbers and counts,
// never the records), the free list and the primary index, and checks that
// they agree; a damaged file gives a kCorrupt status naming it. Records are
// read on demand in key order, which is the order of the chain. Blocks are
// cached (BlockCache), so reading records in order reads every block once,
// and blocks that lie one after the other in the file with one read call.
class Table : private WriterHost {
 public:
  static StatusOr<std::unique_ptr<Table>> Open(Env& env, const std::string& db_path,
                                               const OpenOptions& options);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Schema.
  const std::string& path() const override { return path_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  size_t key_field_count() const { return structure_.header.key_field_count; }
  TableLevel level() const { return structure_.header.level; }
  uint32_t block_size() const { return structure_.header.block_size; }
  const CodePage& code_page() const { return *code_page_; }
  const std::string& sort_order_name() const { return structure_.header.sort_order_name; }
  bool encrypted() const { return structure_.header.encrypted(); }
  bool read_only() const { return read_only_; }
  const CompanionFiles& companions() const { return companions_; }

  // Structure, for checks and for the writer.
  const TableHeader& header() const { return structure_.header; }
  const BlockChain& chain() const { return structure_.chain; }
  const std::vector<uint16_t>& free_blocks() const { return structure_.free_blocks; }
  // The .PX as read when the table was opened or last re-read (ReReadIfChanged);
  // this handle's own posts keep their own copy of the index up to date.
  const PrimaryIndex* primary_index() const { return primary_index_.get(); }
  const ValidityChecks* validity_checks() const { return validity_checks_.get(); }
  const RecordCodec& codec() const override { return *codec_; }

  // Records.
  uint64_t RecordCount() const { return structure_.header.num_records; }
  // The record at `ordinal` (0-based, key order); kRecordNotFound past the end.
  Status ReadRecord(uint64_t ordinal, Record* record) override;
  StatusOr<FieldValue> Value(const Record& record, size_t field) const;
  // Reads and decodes every field of the record at `ordinal`.
  Status ReadValues(uint64_t ordinal, std::vector<FieldValue>* values);
  // Reads and decodes one field of the record at `ordinal` into `value`,
  // whose text keeps its buffer from one record to the next.
  Status ReadValue(uint64_t ordinal, size_t field, FieldValue* value);

  // Write side. Each change is one atomic post under the table's write lock
  // (rollback journal, see docs/commit-protocol.md); the table must have been
  // opened with read_only = false. A record is named by its stored bytes: by
  // its key in a keyed table, by its bytes at `ordinal` in an unkeyed one.
  //
  // A blank record with the .VAL default values filled in.
  std::vector<uint8_t> BlankRecord() const;
  // Adds a record (keyed: at its key's place; a key another record holds is
  // kKeyViolation) and returns its ordinal afterwards.
  StatusOr<uint64_t> Insert(std::span<const uint8_t> record);
  // Replaces `old_record` by `new_record` (a changed key moves it) and
  // returns the new ordinal; releases this handle's record lock.
  StatusOr<uint64_t> Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                            std::span<const uint8_t> new_record);
  // Removes the record; kRecordNotFound when it is gone already.
  Status Delete(uint64_t ordinal, std::span<const uint8_t> record);
  // Locks the record for writing until UnlockRecord, Update or closing, and
  // gives its current bytes (another program may have changed it); kLocked
  // when another handle holds it.
  Status LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh);
  void UnlockRecord();
  // Re-reads the header and the block chain when another program changed the
  // table since this handle last looked.
  Status ReReadIfChanged();

  // One state for a span of reads (a scan, a dump, a batch of rows): takes
  // the shared lock that posts wait for, re-reads header and chain when
  // another program posted since, and holds the lock until EndRead. A post
  // waiting meanwhile keeps new readers out, so readers cannot starve it;
  // keep a span short. Spans nest; a post of this handle inside one keeps
  // the span's lock. kLocked when another program's post does not finish in
  // time, kCorrupt when a writer died mid-post.
  Status BeginRead();
  void EndRead();
  // Goes up whenever this handle's view of the table changes: its own post,
  // or a re-read after another program's (ReReadIfChanged, BeginRead). A caller that
  // remembers it knows when rows it showed may be out of date.
  uint64_t generation() const;
  // Whether opening the table rolled back the journal of a writer that died
  // in the middle of a post.
  bool rolled_back_on_open() const;

 private:
  Table() = default;

  // What its writer needs (WriterHost), for it alone.
  const std::string& field_name(size_t field) const override { return fields_[field].name; }
  Status ReReadStructure(Env& env) override;
  void DropCachedBlocks() override;

  // Decides after the header has been read whether the rest is read at all.
  using HeaderCheck = std::function<Status(const TableHeader& header)>;
  // Reads the file's size, header, block chain and free list as they are now,
  // refused by `accept` before the chain is walked.
  Status ReadStructure(const HeaderCheck& accept);
  // Nothing of a chain read before may outlive a new read, nor a failed one.
  void ForgetChain();
  Status ReadPrimaryIndex(Env& env);
  Status ReadHeader();
  // kInvalidValue naming the table when it has no field `field`.
  Status CheckFieldIndex(size_t field) const;
  Status WalkChain();
  Status WalkFreeList();
  Status OpenCompanions(Env& env, OpenMode mode);
  // Reads `length` bytes at the start of data block `number`, decrypted.
  Status ReadBlockBytes(uint16_t number, size_t length, std::vector<uint8_t>* out, size_t* present);
  // Finds the record at `ordinal` (which must exist) in its block, read on
  // demand; `bytes` stay valid until the next read.
  Status FindRecord(uint64_t ordinal, std::span<const uint8_t>* bytes, size_t* chain_index,
                    uint32_t* slot);
  size_t ChainIndexOf(uint64_t ordinal);
  // How many blocks after the one at `chain_index` follow it in the file
  // too, as far as one read of the cache goes.
  size_t NextInFile(size_t chain_index) const;

  std::string path_;
  std::unique_ptr<File> file_;
  bool read_only_ = true;
  TableStructure structure_;
  const CodePage* code_page_ = nullptr;
  std::vector<FieldInfo> fields_;
  CompanionFiles companions_;
  std::unique_ptr<PrimaryIndex> primary_index_;
  std::unique_ptr<ValidityChecks> validity_checks_;
  std::unique_ptr<BlobFile> blobs_;
  std::unique_ptr<RecordCodec> codec_;

  BlockCache block_cache_;
  size_t last_chain_index_ = 0;  // where the last record read was: the next is mostly there too

  // Locks, journal and posts (TableWriting.cpp); handed file_ and
  // structure_, it goes before they do.
  std::unique_ptr<TableWriter> writer_;
};

// A read span for as long as it lives (see Table::BeginRead).
class TableReadSpan {
 public:
  explicit TableReadSpan(Table& table) : table_(table), status_(table.BeginRead()) {}
  ~TableReadSpan() {
    if (status_.ok()) table_.EndRead();
  }
  TableReadSpan(const TableReadSpan&) = delete;
  TableReadSpan& operator=(const TableReadSpan&) = delete;
  // Not ok: the span did not start, and nothing is held.
  const Status& status() const { return status_; }

 private:
  Table& table_;
  Status status_;
};

}  // namespace px
