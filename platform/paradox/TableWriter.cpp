/*
 * Carries out the changes to one open Paradox table and keeps the Table object's memory in step
 * with its files while other programs use them too. Each access takes a lock through
 * ViewConsistently, which also undoes a post that a dead writer left half done, and RefreshLocked
 * then reloads the table if its header has moved on. Insert, Update and Delete pass a callback to
 * Post, which edits blocks and index in memory through a ChainEditor; Commit then writes the
 * changed blocks, header and index as one journalled post. PrepareForWriting must have accepted
 * the current state first, and each reload makes it run again. LockRecord reserves a record for
 * editing, and BeginRead and EndRead hold one state over several reads.
 */
#include "platform/paradox/TableWriter.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/paradox/AtomicPost.h"
#include "platform/paradox/BdeLockFiles.h"
#include "platform/paradox/ByteCoding.h"
#include "platform/paradox/Cipher.h"
#include "platform/paradox/CompanionFiles.h"
#include "platform/paradox/DamageRules.h"
#include "platform/paradox/FileReading.h"
#include "platform/paradox/PathNames.h"
#include "platform/paradox/RollbackJournal.h"
#include "platform/paradox/SortOrder.h"
#include "platform/paradox/Table.h"

namespace px {
namespace {

// Length of the header prefix that RefreshLocked reads to compare with memory. It has to reach
// past the last watched range, which ends before 0x4F.
constexpr size_t kFixedHeader = 0x58;
// Header bytes whose change shows that another program has written the
// table: record and block counts, chain ends, change counters, the next
// autoincrement value and the free list.
constexpr std::pair<size_t, size_t> kWatched[] = {{0x00, 0x12}, {0x2D, 0x2F}, {0x49, 0x4F}};

// Touches ASCII letters alone and ignores the locale, so bytes above 0x7F in a file name must
// match exactly.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// .Xnn/.Ynn (nn: the field number in hex) and .XGn/.YGn.
bool IsSecondaryIndexExtension(const std::string& extension) {
  if (extension.size() != 3) return false;
  const char kind = Upper(extension[0]);
  if (kind != 'X' && kind != 'Y') return false;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // G is not a hex digit, so a name such as XG1 fails here and is decided by the next test.
  if (hex(extension[1]) && hex(extension[2])) return true;
  return Upper(extension[1]) == 'G' && std::isalnum(static_cast<unsigned char>(extension[2]));
}

// Writes the part of `after` that differs from `before` (they have the same
// size): one write from the first to the last changed byte.
void WriteChangedSpan(AtomicPost& post, size_t file, const std::vector<uint8_t>& before,
                      const std::vector<uint8_t>& after) {
  // Example: before 1 2 3 4 5 and after 1 9 3 8 5 give first = 1 and last = 4, so 9 3 8 is written
  // at offset 1. The unchanged 3 goes along, which keeps it a single write.
  size_t first = 0;
  while (first < after.size() && before[first] == after[first]) ++first;
  // Equal images queue no write. Past this point a differing byte exists, so the backward loop
  // stops at it and needs no bound of its own.
  if (first == after.size()) return;
  size_t last = after.size();
  while (before[last - 1] == after[last - 1]) --last;
  post.Write(file, first,
             std::vector<uint8_t>(after.begin() + static_cast<ptrdiff_t>(first),
                                  after.begin() + static_cast<ptrdiff_t>(last)));
}

}  // namespace

// The table's file must already be open, because the locks are built on it.
TableWriter::TableWriter(Table& table, Env& env)
    : t_(table),
      env_(env),
      locks_(*table.file_, table.path_),
      journal_path_(RollbackJournal::PathFor(env, table.path_)),
      px_path_(CompanionFiles::FindOne(env, table.path_, ".px")),
      val_path_(CompanionFiles::FindOne(env, table.path_, ".val")) {
  // The journal names the files as they really are, so that it is found and
  // understood under every name of the table.
  resolved_paths_.push_back(env.ResolvedPath(table.path_));
  // The order is table, .px, .val, with absent files left out. JournalFiles relies on it: the .px
  // is at index 1 when there is one, and the .val is last.
  if (!px_path_.empty()) resolved_paths_.push_back(env.ResolvedPath(px_path_));
  if (!val_path_.empty()) resolved_paths_.push_back(env.ResolvedPath(val_path_));
}

// A record lock outlives the call that took it, so it is given up here if the editing never ended.
TableWriter::~TableWriter() {
  locks_.UnlockRecord();
}

// ---------------------------------------------------------------------------
// Sharing

Status TableWriter::BeginOpen() {
  opening_ = true;
  Status status = ViewConsistently(false);
  opening_ = false;
  return status;
}

void TableWriter::EndOpen() {
  locks_.Unlock();
  stale_ = false;  // the open has just read everything, after any roll back
}

// Inside a read span the lock goes back to shared instead of being dropped, since the outer reader
// still counts on an unchanging table.
void TableWriter::ReleaseLock() {
  if (read_depth_ > 0) {
    locks_.Downgrade();
  } else {
    locks_.Unlock();
  }
}

// Spans nest by counting. An inner one takes no lock and does no refresh, so it sees the same
// state as the outer one; the depth becomes 1 only after lock and refresh have both succeeded.
Status TableWriter::BeginRead() {
  if (read_depth_ > 0) {
    ++read_depth_;
    return Status::Ok();
  }
  PX_RETURN_IF_ERROR(ViewConsistently(false));
  Status status = RefreshLocked(false);
  if (!status.ok()) {
    locks_.Unlock();
    return status;
  }
  // Blocks read outside a span may be older than what the header says now,
  // even when the counters came round to the same values.
  t_.block_cache_.Clear();
  read_depth_ = 1;
  return Status::Ok();
}

// A call without an open span is ignored, so the count cannot run below zero.
void TableWriter::EndRead() {
  if (read_depth_ == 0) return;
  if (--read_depth_ == 0) locks_.Unlock();
}

// On success the table lock is held and the caller has to release it. Post asks for an exclusive
// lock; LockRecord writes no table data and is content with a shared one.
Status TableWriter::BeginChange(bool keep_exclusive) {
  if (t_.read_only_) {
    return Status(StatusCode::kReadOnly,
                  "Die Tabelle '" + t_.path_ + "' ist nur zum Lesen geöffnet.");
  }
  // Checked before anything is written (a dead writer's journal included):
  // the label application's engine would not see it.
  PX_RETURN_IF_ERROR(BdeLockFiles::CheckNotInUse(env_, resolved_paths_[0], t_.path_));
  return ViewConsistently(keep_exclusive);
}

// Returns with the lock held, shared or exclusive as asked, and with no interrupted post left in
// the files. The journal is looked for after locking, because a journal seen without the lock
// could belong to a writer still at work.
Status TableWriter::ViewConsistently(bool keep_exclusive) {
  // Limits the retries of the loop below, which happen while other readers prevent the exclusive
  // lock that a roll back needs.
  const auto deadline = std::chrono::steady_clock::now() + TableLocks::kWait;
  while (true) {
    Status locked = keep_exclusive ? locks_.LockExclusive() : locks_.LockShared();
    if (!locked.ok()) {
      // A file system without byte-range locks (some network shares) can
      // still be read; only posts and journals need the locks.
      const bool unsupported = locked.code() != StatusCode::kLocked;
      // This success comes without a lock. It is allowed for reading alone, and not when a journal
      // exists, since the files may then be half written.
      if (unsupported && !keep_exclusive && !env_.Exists(journal_path_)) return Status::Ok();
      return locked;
    }
    // The usual way out: no journal, so the lock just taken is the one the caller gets.
    if (!env_.Exists(journal_path_)) return Status::Ok();
    // We hold the lock, so no writer is at work: the journal's writer died
    // in the middle of a post, and the table files may be half written.
    if (t_.read_only_) {
      locks_.Unlock();
      return Status(StatusCode::kCorrupt,
                    TableLocks::InterruptedChange(t_.path_, journal_path_) +
                        " Öffnen Sie sie einmal mit Schreibrecht, damit die unvollständige "
                        "Änderung zurückgenommen wird.");
    }
    if (!keep_exclusive) {
      // Rolling back writes to the files, so the shared lock has to become exclusive first. The
      // wait is zero because waiting while still holding the shared lock could block another
      // reader that is trying the same.
      Status exclusive = locks_.LockExclusive(std::chrono::milliseconds(0));
      if (!exclusive.ok()) {
        // Other readers hold the byte shared: let go, so that two of us
        // never wait for each other, and try again.
        locks_.Unlock();
        if (exclusive.code() != StatusCode::kLocked) return exclusive;
        if (std::chrono::steady_clock::now() >= deadline) return locks_.TableBusy();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Starts over from the lock, since another reader may have rolled the journal back in the
        // meantime; the check above then finds none.
        continue;
      }
    }
    Status rolled_back = RollBackHotJournal();
    if (!rolled_back.ok()) {
      locks_.Unlock();
      return rolled_back;
    }
    // The caller wanted to read, so the exclusive lock is turned back into a shared one and other
    // readers can get in again.
    if (!keep_exclusive) return locks_.LockShared(std::chrono::milliseconds(0));
    return Status::Ok();
  }
}

Status TableWriter::RollBackHotJournal() {
  // Set before the attempt, because even a roll back that fails may have altered the files. The
  // next RefreshLocked then reloads without trusting the header comparison.
  stale_ = true;
  Status status = RollbackJournal::RollBack(env_, journal_path_, resolved_paths_);
  if (status.ok() && opening_) rolled_back_on_open_ = true;
  return status;
}

// Brings memory up to date for a single moment. Once the lock is released, another program may
// change the table again, so work over several reads belongs between BeginRead and EndRead.
Status TableWriter::Refresh() {
  PX_RETURN_IF_ERROR(ViewConsistently(false));
  Status status = RefreshLocked(false);
  ReleaseLock();
  return status;
}

// The caller must hold the lock. The cheap way is to compare the watched header bytes with those
// in memory; a full reload follows if they differ, if stale_ is set or if force is given.
Status TableWriter::RefreshLocked(bool force) {
  if (!force && !stale_) {
    std::vector<uint8_t> fixed(kFixedHeader);
    size_t present = 0;
    PX_RETURN_IF_ERROR(ReadPadded(*t_.file_, 0, fixed, &present));
    const std::vector<uint8_t>& known = t_.header_.raw;
    // A file too short to hold the whole prefix counts as changed, so the padding bytes are never
    // taken for header data.
    bool same = present == kFixedHeader;
    for (const auto& [begin, end] : kWatched) {
      // Each range is half open: {0x2D, 0x2F} compares the two bytes 0x2D and 0x2E.
      same = same && std::equal(fixed.begin() + begin, fixed.begin() + end, known.begin() + begin);
    }
    if (same) return Status::Ok();
  }
  return Reload();
}

Status TableWriter::Reload() {
  // Counted up before reading, so it moves on even when the reload fails and the table turns up
  // empty. Commit counts it up as well.
  ++generation_;
  Status status = ReadTableAgain();
  if (!status.ok()) {
    // Whatever was read halfway must not be used: until a reload succeeds the
    // table shows no records, and every change tries to reload first.
    t_.chain_.Clear();
    t_.records_before_.clear();
    t_.free_blocks_.clear();
    t_.header_.num_records = 0;
    t_.block_cache_.Clear();
    stale_ = true;
  }
  return status;
}

Status TableWriter::ReadTableAgain() {
  // Stays set until the last step has succeeded, so a return from the middle leaves the table
  // marked for another reload. The write preparation and the index tree described the old state
  // and are dropped with it.
  stale_ = true;
  prepared_ = false;
  index_.reset();
  // Another program may have restructured the table; what we decode records
  // with must stay valid, so such a table has to be opened anew.
  std::vector<std::pair<FieldType, uint8_t>> layout;
  // Taken before ReadHeader replaces the fields, to have something to compare the new header with.
  for (const FieldDescriptor& f : t_.header_.fields) layout.emplace_back(f.type, f.size_byte);
  const uint16_t key_fields = t_.header_.key_field_count;

  auto size = t_.file_->Size();
  if (!size.ok()) return size.status();
  t_.file_size_ = size.value();
  t_.chain_.Clear();
  t_.records_before_.clear();
  t_.free_blocks_.clear();
  t_.block_cache_.Clear();
  PX_RETURN_IF_ERROR(t_.ReadHeader());
  std::vector<std::pair<FieldType, uint8_t>> now;
  for (const FieldDescriptor& f : t_.header_.fields) now.emplace_back(f.type, f.size_byte);
  if (now != layout || t_.header_.key_field_count != key_fields) {
    return Status(StatusCode::kUnsupported,
                  "Der Aufbau der Tabelle '" + t_.path_ +
                      "' wurde von einem anderen Programm geändert; bitte öffnen Sie sie neu.");
  }
  // The order matters: the chain is walked with the new header, and the primary index is then
  // checked against both.
  PX_RETURN_IF_ERROR(t_.WalkChain());
  PX_RETURN_IF_ERROR(t_.WalkFreeList());
  if (t_.header_.keyed() && !t_.companions_.primary_index.empty()) {
    auto file = env_.Open(t_.companions_.primary_index, OpenMode::kRead);
    if (!file.ok()) return file.status();
    auto index = PrimaryIndex::Read(*file.value(), t_.companions_.primary_index, t_.header_);
    if (!index.ok()) return index.status();
    PX_RETURN_IF_ERROR(index->CheckAgainst(t_.header_, t_.chain_));
    t_.primary_index_ = std::make_unique<PrimaryIndex>(std::move(index.value()));
  }
  stale_ = false;
  return Status::Ok();
}

// ---------------------------------------------------------------------------
// What we write and what we refuse

Status TableWriter::Refuse(const std::string& why) const {
  return Status(StatusCode::kUnsupported,
                "Die Tabelle '" + t_.path_ + "' kann nicht sicher geändert werden: " + why + ".");
}

// Inserting or deleting without updating such an index would leave it pointing at the wrong
// records, so finding one is enough to refuse the change.
Status TableWriter::FindSecondaryIndexes() const {
  const size_t slash = t_.path_.find_last_of(kPathSeparators);
  const std::string dir = slash == std::string::npos ? "." : t_.path_.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : t_.path_.substr(0, slash + 1);
  const std::string name = BaseName(t_.path_);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const auto same_stem = [&](const std::string& entry) {
    // The four extra characters are the dot and a three-character extension. For the stem orders,
    // ORDERS.X0A fits, while orders.px is one character too short.
    if (entry.size() != stem.size() + 4 || entry[stem.size()] != '.') return false;
    for (size_t i = 0; i < stem.size(); ++i) {
      if (Upper(entry[i]) != Upper(stem[i])) return false;
    }
    return IsSecondaryIndexExtension(entry.substr(stem.size() + 1));
  };
  const auto refuse = [&](const std::string& found) {
    return Refuse("zu ihr gehört der Sekundärindex '" + found +
                  "', den diese Anwendung nicht fortschreiben kann");
  };
  auto listing = env_.ListDir(dir);
  if (listing.ok()) {
    std::vector<std::string> entries = std::move(listing.value());
    // Sorted so that the message names the same file each time when there are several.
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
      if (same_stem(entry)) return refuse(entry);
    }
    return Status::Ok();
  }
  // Without a listing, try the names such an index can have.
  static const char kHex[] = "0123456789ABCDEF";
  for (const char kind : {'X', 'Y'}) {
    std::vector<std::string> extensions;
    // The two hex digits come from the halves of i: 43 is 0x2B and gives X2B. With the ten G names
    // that makes 266 extensions for each kind.
    for (int i = 0; i < 256; ++i) extensions.push_back({kind, kHex[i >> 4], kHex[i & 15]});
    for (int i = 0; i < 10; ++i) extensions.push_back({kind, 'G', static_cast<char>('0' + i)});
    for (const std::string& upper : extensions) {
      std::string lower = upper;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // A file system may tell upper and lower case apart, so both spellings are tried. Names in
      // mixed case are recognised through the listing alone.
      for (const std::string& extension : {upper, lower}) {
        if (env_.Exists(prefix + stem + "." + extension)) return refuse(stem + "." + extension);
      }
    }
  }
  return Status::Ok();
}

// Decides whether the loaded state may be changed and sets up what the posts need: key length, key
// order, autoincrement field, open companion files and index tree. It reads all records when there
// are keys or BLOB fields, so prepared_ remembers a success until the next reload.
Status TableWriter::PrepareForWriting() {
  if (prepared_) return Status::Ok();
  const TableHeader& h = t_.header_;
  if (auto rebuild = damage::RebuildRequired(t_.path_, h.modified_flags1, h.modified_flags2)) {
    return Status(StatusCode::kCorrupt, *rebuild);
  }
  if (h.raw[0x4F] != 0) return Refuse("sie ist als neu aufzubauen markiert");
  PX_RETURN_IF_ERROR(FindSecondaryIndexes());
  PX_RETURN_IF_ERROR(CheckBlockCounts());

  // The lengths of the key fields added up. KeyOf takes that many bytes from the start of a
  // record, which relies on the key fields standing first.
  key_length_ = 0;
  std::vector<FieldDescriptor> key_fields(h.fields.begin(), h.fields.begin() + h.key_field_count);
  bool alpha_key = false;
  for (const FieldDescriptor& f : key_fields) {
    key_length_ += f.length;
    alpha_key = alpha_key || f.type == FieldType::kAlpha;
  }
  auto_increment_field_.reset();
  for (size_t i = 0; i < h.fields.size(); ++i) {
    if (h.fields[i].type == FieldType::kAutoIncrement) auto_increment_field_ = i;
  }
  if (h.keyed()) {
    if (px_path_.empty()) return Status(StatusCode::kCorrupt, damage::IndexMissing(t_.path_));
    // Without the driver's order a record could land where the label
    // application never looks for it.
    if (alpha_key && !SortOrder::ForName(h.sort_order_name).known()) {
      return Refuse("ihre Sortierfolge '" + h.sort_order_name +
                    "' ist unbekannt, Schlüssel aus Text lassen sich darin nicht einordnen");
    }
    for (size_t i = 0; i < t_.chain_.size(); ++i) {
      // Find chooses a block by its first key, which an empty block does not have. A single empty
      // block is accepted: it is how a table without records may look.
      if (t_.chain_[i].record_count == 0 && t_.chain_.size() > 1) {
        return Refuse("Block " + std::to_string(t_.chain_[i].number) + " ist leer");
      }
    }
    key_order_.emplace(key_fields, SortOrder::ForName(h.sort_order_name));
  } else {
    key_order_.reset();
  }

  // Opened at most once. Unlike the index tree, the file handles stay valid over a reload.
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
    // Loaded afresh from the file each time, since the reload that led here has thrown the
    // previous tree away.
    auto tree = IndexTree::Load(*px_file_, px_path_, h);
    if (!tree.ok()) return tree.status();
    if (auto why = damage::MaxBlocksMismatch(tree->raw_header())) {
      return Status(StatusCode::kCorrupt, damage::IndexHeaderWrong(px_path_, *why));
    }
    // The index must name the chain's blocks exactly as the table holds them.
    const IndexLeaves leaves = tree->Leaves();
    // Walks chain and leaves in step; block number, record count and first key must agree at each
    // position.
    size_t leaf = 0;
    for (const ChainBlock& block : t_.chain_) {
      // Several blocks with an empty one among them were refused above, so this skips just the
      // lone empty block of a table without records. The index must then have no leaves at all.
      if (block.record_count == 0) continue;
      if (leaf == leaves.size() || leaves[leaf].data_block != block.number ||
          leaves[leaf].record_count != block.record_count ||
          !std::ranges::equal(leaves[leaf].key, block.first_key)) {
        return Status(StatusCode::kCorrupt, "Der Primärindex '" + px_path_ +
                                                "' passt nicht zu den Blöcken der Tabelle '" +
                                                t_.path_ + "'.");
      }
      ++leaf;
    }
    // Leaves left over after the last block point at blocks the chain does not have.
    if (leaf != leaves.size()) {
      return Status(StatusCode::kCorrupt, "Der Primärindex '" + px_path_ +
                                              "' nennt mehr Blöcke als die Tabelle '" + t_.path_ +
                                              "'.");
    }
    index_.emplace(std::move(tree.value()));
  }
  PX_RETURN_IF_ERROR(CheckRecords());
  // Set last, so that a failure in any check makes the next change go through all of them again.
  prepared_ = true;
  return Status::Ok();
}

Status TableWriter::CheckBlockCounts() const {
  const TableHeader& h = t_.header_;
  if (auto why = damage::MaxBlocksMismatch(h.raw)) {
    return Status(StatusCode::kCorrupt, damage::TableDamaged(t_.path_, *why));
  }
  // Block numbers start at 1, so entry 0 is unused. With file_blocks = 5, chain 1, 3, 4 and free
  // list 5, block 2 is in neither and is reported as lost.
  std::vector<bool> reached(size_t{h.file_blocks} + 1, false);
  for (const ChainBlock& block : t_.chain_) reached[block.number] = true;
  for (uint16_t number : t_.free_blocks_) reached[number] = true;
  std::vector<uint16_t> lost;
  for (size_t n = 1; n < reached.size(); ++n) {
    if (!reached[n]) lost.push_back(static_cast<uint16_t>(n));
  }
  if (lost.empty()) return Status::Ok();
  return Status(StatusCode::kCorrupt, damage::TableDamaged(t_.path_, damage::LostBlocks(lost, 10)));
}

// A post touches one block, but finds it through all of them: a key out of
// order anywhere can send it to the wrong block (and a second record with
// the same key into the table). So the whole chain is read once for every
// state the write side works on, with the rules the checker applies.
Status TableWriter::CheckRecords() {
  const TableHeader& h = t_.header_;
  const bool blobs = std::any_of(h.fields.begin(), h.fields.end(),
                                 [](const FieldDescriptor& f) { return IsBlobType(f.type); });
  // An unkeyed table without BLOB fields has nothing to check here, which saves reading it all.
  if (!key_order_ && !blobs) return Status::Ok();
  // Kept across the whole loop, so the first record of a block is also compared with the last one
  // of the block before.
  std::optional<damage::KeySequence> keys;
  if (key_order_) keys.emplace(*key_order_, h.sort_order_name);
  Record record;
  for (uint64_t ordinal = 0; ordinal < t_.RecordCount(); ++ordinal) {
    PX_RETURN_IF_ERROR(t_.ReadRecord(ordinal, &record));
    if (keys) {
      if (auto problem = keys->Next(record.block, record.slot, record.bytes)) {
        return Status(StatusCode::kCorrupt, damage::TableDamaged(t_.path_, problem->why));
      }
    }
    if (blobs) PX_RETURN_IF_ERROR(damage::CheckBlobValues(t_.codec(), h.fields, record.bytes));
  }
  return Status::Ok();
}

// The code that follows takes fields at fixed offsets, so a record of another length must be
// turned away before any of them is touched.
Status TableWriter::CheckSize(std::span<const uint8_t> record) const {
  if (record.size() == t_.header_.record_size) return Status::Ok();
  return Status(StatusCode::kInvalidValue, "Ein Datensatz der Tabelle '" + t_.path_ + "' hat " +
                                               std::to_string(t_.header_.record_size) +
                                               " Bytes, nicht " + std::to_string(record.size()) +
                                               ".");
}

// Lets a BLOB value through if it fits inside the record, or if the field's bytes are the same as
// in the old record. Insert passes an empty old record, so there a value kept outside the record
// is refused every time.
Status TableWriter::CheckBlobs(std::span<const uint8_t> record,
                               std::span<const uint8_t> old_record) const {
  for (size_t i = 0; i < t_.header_.fields.size(); ++i) {
    const FieldDescriptor& f = t_.header_.fields[i];
    if (!IsBlobType(f.type)) continue;
    const auto bytes = record.subspan(f.offset, f.length);
    const BlobReference ref = RecordCodec::ReadBlobReference(f, bytes);
    // The field ends with a reference of kSize bytes, and what is left in front of it holds short
    // values. Up to that length, nothing outside the record is involved.
    if (ref.length <= f.length - BlobReference::kSize) continue;
    // A value kept in the .mb may stay with its record, never be copied.
    if (!old_record.empty()) {
      const auto old_bytes = old_record.subspan(f.offset, f.length);
      if (std::equal(bytes.begin(), bytes.end(), old_bytes.begin())) continue;
    }
    return Status(StatusCode::kUnsupported,
                  "Der Wert des Feldes '" + t_.fields_[i].name + "' in der Tabelle '" + t_.path_ +
                      "' ist zu lang: Werte in der BLOB-Datei (.mb) schreibt diese Anwendung "
                      "nicht.");
  }
  return Status::Ok();
}

// Works on the counter in the header in memory. Post puts it back if the change fails untouched,
// and otherwise rereads it, so a refused insert uses up no number.
void TableWriter::AssignAutoIncrement(std::vector<uint8_t>& record, bool fill_blank) {
  if (!auto_increment_field_) return;
  const FieldDescriptor& f = t_.header_.fields[*auto_increment_field_];
  std::span<uint8_t> bytes(record.data() + f.offset, 4);
  uint32_t& last = t_.header_.auto_increment;  // 0x49: the highest value given out
  if (AllZero(bytes)) {
    // With a counter of 41, a blank field becomes 42 and so does the counter. At 0x7FFFFFFF, the
    // largest signed 32-bit value, the field stays blank, because one more would not fit.
    if (!fill_blank || last >= 0x7FFFFFFF) return;
    EncodeFlippedInt(static_cast<int64_t>(last) + 1, bytes);
    ++last;
    return;
  }
  const int64_t value = DecodeFlippedInt(bytes);
  // A value supplied by the caller pushes the counter up but never down: after 41, a 50 makes it
  // 50 and a 7 leaves it alone.
  if (value > 0 && static_cast<uint64_t>(value) > last) last = static_cast<uint32_t>(value);
}

Status TableWriter::KeyViolation() const {
  return Status(StatusCode::kKeyViolation,
                "Schlüsselverletzung: In der Tabelle '" + t_.path_ +
                    "' gibt es bereits einen Datensatz mit diesem Schlüssel.");
}

Status TableWriter::Gone() const {
  return Status(StatusCode::kRecordNotFound,
                "Der Datensatz ist in der Tabelle '" + t_.path_ +
                    "' nicht vorhanden; vielleicht hat ein anderes Programm ihn gelöscht oder "
                    "seinen Schlüssel geändert.");
}

// ---------------------------------------------------------------------------
// Keys and positions

std::span<const uint8_t> TableWriter::KeyOf(std::span<const uint8_t> record) const {
  return record.first(key_length_);
}

// Gives the number under which a record is locked. It is made from the key when there is one, so
// changes to other fields leave it the same; without a key the whole record has to serve.
uint32_t TableWriter::LockHash(std::span<const uint8_t> record) const {
  const TableHeader& h = t_.header_;
  if (!h.keyed()) return TableLocks::Hash(record);
  // Bytes behind an Alpha value's end are padding: they are not part of the
  // key, so they must not change its lock.
  size_t length = 0;
  // Added up here instead of using key_length_, because Delete asks for the hash before Post has
  // run PrepareForWriting.
  for (size_t i = 0; i < h.key_field_count; ++i) length += h.fields[i].length;
  std::vector<uint8_t> key(record.begin(), record.begin() + static_cast<ptrdiff_t>(length));
  for (size_t i = 0; i < h.key_field_count; ++i) {
    const FieldDescriptor& f = h.fields[i];
    if (f.type != FieldType::kAlpha) continue;
    auto begin = key.begin() + f.offset;
    auto end = begin + f.length;
    // Clears from the first zero byte to the field's end: A b 0 x y becomes A b 0 0 0, the same as
    // a cleanly padded Ab.
    std::fill(std::find(begin, end, uint8_t{0}), end, uint8_t{0});
  }
  return TableLocks::Hash(key);
}

// Find's binary search is meaningful only in a sorted block. This checks it strictly, so equal
// keys fail too, and also against the first keys of both neighbours, using the block as the editor
// holds it now.
Status TableWriter::CheckOrder(ChainEditor& editor, size_t chain_index) const {
  auto loaded = editor.Block(chain_index);
  if (!loaded.ok()) return loaded.status();
  const BlockEditor& block = **loaded;
  const KeyOrder& order = *key_order_;
  const auto& chain = t_.chain_;
  bool ordered = true;
  for (uint32_t s = 1; s < block.count() && ordered; ++s) {
    ordered = order.Compare(block.Record(s - 1), block.Record(s)) < 0;
  }
  if (ordered && block.count() > 0) {
    if (chain_index > 0) {
      ordered = order.Compare(chain[chain_index - 1].first_key, block.Record(0)) < 0;
    }
    if (ordered && chain_index + 1 < chain.size()) {
      ordered =
          order.Compare(block.Record(block.count() - 1), chain[chain_index + 1].first_key) < 0;
    }
  }
  if (ordered) return Status::Ok();
  const std::string name =
      t_.header_.sort_order_name.empty() ? std::string("ascii") : t_.header_.sort_order_name;
  return Refuse("ihre Datensätze (Block " + std::to_string(block.number()) +
                ") stehen nicht in der Reihenfolge, die die Sortierfolge '" + name + "' verlangt");
}

// Sets the place of the key or, with found false, the place where it has to be inserted. Call it
// for keyed tables after PrepareForWriting has set the key order.
Status TableWriter::Find(ChainEditor& editor, std::span<const uint8_t> key,
                         Position* position) const {
  const auto& chain = t_.chain_;
  *position = Position();
  // Without records the default Position is the answer, and there is no block to search.
  if (chain.empty() || (chain.size() == 1 && chain[0].record_count == 0)) return Status::Ok();
  const KeyOrder& order = *key_order_;
  // The last block whose first key is not above the key holds it, or would.
  const auto below = [&](std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return order.Compare(a, b) < 0;
  };
  const auto after = std::ranges::upper_bound(chain, key, below, &ChainBlock::first_key);
  // With first keys 10, 20 and 30, key 25 gives the block starting at 20. Key 5 lies below them
  // all and goes to the first block, at slot 0.
  const size_t index = after == chain.begin() ? 0 : static_cast<size_t>(after - chain.begin()) - 1;
  PX_RETURN_IF_ERROR(CheckOrder(editor, index));
  auto loaded = editor.Block(index);
  if (!loaded.ok()) return loaded.status();
  const BlockEditor& block = **loaded;
  // Narrows down to the first record not below the key. The slot may equal count(), which means
  // behind the last record of the block.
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
  position->chain_index = index;
  position->slot = low;
  position->found = low < block.count() && order.Compare(block.Record(low), key) == 0;
  return Status::Ok();
}

// Without a key a record is known by its bytes alone. The ordinal is tried first as a hint; if the
// record there differs, the whole table is searched from the start.
Status TableWriter::FindUnkeyed(uint64_t ordinal, std::span<const uint8_t> record,
                                Position* position) {
  const auto locate = [&](uint64_t at) {
    const auto& before = t_.records_before_;
    // With record counts 3, 2 and 4, before is 0, 3, 5; ordinal 4 gives block 1, slot 1. Of
    // several equal starts the last is taken, which passes over empty blocks.
    const auto after = std::upper_bound(before.begin(), before.end(), at);
    position->chain_index = static_cast<size_t>(after - before.begin()) - 1;
    position->slot = static_cast<uint32_t>(at - before[position->chain_index]);
    position->found = true;
  };
  Record current;
  if (ordinal < t_.RecordCount()) {
    PX_RETURN_IF_ERROR(t_.ReadRecord(ordinal, &current));
    if (std::equal(record.begin(), record.end(), current.bytes.begin(), current.bytes.end())) {
      locate(ordinal);
      return Status::Ok();
    }
  }
  // Another program has moved it: the first record with the same bytes.
  for (uint64_t at = 0; at < t_.RecordCount(); ++at) {
    PX_RETURN_IF_ERROR(t_.ReadRecord(at, &current));
    if (std::equal(record.begin(), record.end(), current.bytes.begin(), current.bytes.end())) {
      locate(at);
      return Status::Ok();
    }
  }
  return Gone();
}

uint64_t TableWriter::OrdinalOf(size_t chain_index, uint32_t slot) const {
  return t_.records_before_[chain_index] + slot;
}

// Brings the running totals up to date from the first changed block on. The entries before it must
// still be right, because the sum continues from there.
void TableWriter::RecountFrom(size_t chain_index) {
  auto& before = t_.records_before_;
  const auto& chain = t_.chain_;
  // Done before the early return, since removing the last block shortens the chain and leaves
  // nothing to recount.
  before.resize(chain.size());
  if (chain_index >= chain.size()) return;
  uint64_t records =
      chain_index == 0 ? 0 : before[chain_index - 1] + chain[chain_index - 1].record_count;
  for (size_t i = chain_index; i < chain.size(); ++i) {
    before[i] = records;
    records += chain[i].record_count;
  }
}

// ---------------------------------------------------------------------------
// Posts

std::vector<RollbackJournal::TableFile> TableWriter::JournalFiles() const {
  // The position in this list is the file number in the post's writes. Commit writes to the table
  // and the .px; the .val is listed so that the set of files matches resolved_paths_.
  std::vector<RollbackJournal::TableFile> files = {{resolved_paths_[0], t_.file_.get()}};
  if (!px_path_.empty()) files.push_back({resolved_paths_[1], px_file_.get()});
  if (!val_path_.empty()) files.push_back({resolved_paths_.back(), val_file_.get()});
  return files;
}

// Runs a change from lock to commit. The callback edits memory only and sets the record's new
// position; it may be called twice, so it must start from the caller's data each time.
Status TableWriter::Post(const Change& change, uint64_t* ordinal) {
  PX_RETURN_IF_ERROR(BeginChange(true));
  LockRelease unlock{*this};
  PX_RETURN_IF_ERROR(RefreshLocked(false));
  PX_RETURN_IF_ERROR(PrepareForWriting());
  t_.block_cache_.Clear();

  for (int attempt = 0;; ++attempt) {
    // The editor works directly on the table's header, chain and free list, so a change that stops
    // halfway leaves them ahead of the files.
    ChainEditor editor(*t_.file_, t_.path_, t_.header_, t_.chain_, t_.free_blocks_, key_length_,
                       index_ ? &*index_ : nullptr);
    const uint32_t auto_increment = t_.header_.auto_increment;
    Position where;
    Status status = change(editor, &where);
    if (!status.ok()) {
      // Has to be worked out before Reload, which throws the index tree away. A change refused
      // before its first edit, such as a key violation, needs just the counter restored and no
      // rereading.
      const bool changed = editor.touched() || (index_ && !index_->dirty().empty());
      if (!changed && !editor.stale()) {
        t_.header_.auto_increment = auto_increment;
        return status;
      }
      // Memory no longer matches the files: read them again. A block that
      // did not look as the chain said means another program wrote without
      // our lock's knowledge; one more try on the fresh state settles it.
      PX_RETURN_IF_ERROR(Reload());
      PX_RETURN_IF_ERROR(PrepareForWriting());
      if (editor.stale() && attempt == 0) continue;
      return status;
    }
    // The ordinal is calculated from these totals, so they must take in the edited chain first.
    RecountFrom(editor.first_changed());
    if (ordinal != nullptr) *ordinal = OrdinalOf(where.chain_index, where.slot);
    status = Commit(editor);
    if (!status.ok()) {
      // The files are back as they were (or will be at the next open).
      (void)Reload();
      return status;
    }
    return Status::Ok();
  }
}

Status TableWriter::Commit(const ChainEditor& editor) {
  TableHeader& h = t_.header_;
  std::vector<RollbackJournal::TableFile> files = JournalFiles();
  const size_t px_index = 1;
  // Collects the writes and leaves the files alone until its own Commit. An early return while
  // encoding therefore writes nothing.
  AtomicPost post(files);

  uint64_t file_end = t_.file_size_;
  for (uint16_t number : editor.dirty()) {
    std::vector<uint8_t> image = editor.block(number).Encode();
    // The block's number goes into the encryption, so an image is valid only at the block it was
    // made for.
    if (h.encrypted()) cipher::EncryptBlock(image, h.encryption_key, number);
    // Grows when a block lies beyond the present end of the file; rewriting existing blocks leaves
    // it as it is.
    file_end = std::max<uint64_t>(file_end, h.BlockOffset(number) + image.size());
    post.Write(0, h.BlockOffset(number), std::move(image));
  }

  // The header: counts and pointers, and the data counter, which BDE
  // compares with the index's (docs/write-side.md). 0x2E and the .val's
  // first byte stand for the table's structure and stay.
  std::vector<uint8_t> header = h.raw;
  uint8_t* b = header.data();
  // Must be compared before 0x0C is overwritten. If the two fields agreed before the post they are
  // kept equal, otherwise 0x3A keeps its value.
  const bool max_follows = LoadLe16(b + 0x3A) == LoadLe16(b + 0x0C);
  StoreLe32(b + 0x06, h.num_records);
  StoreLe16(b + 0x0A, h.used_blocks);
  StoreLe16(b + 0x0C, h.file_blocks);
  StoreLe16(b + 0x0E, h.first_block);
  StoreLe16(b + 0x10, h.last_block);
  if (max_follows) StoreLe16(b + 0x3A, h.file_blocks);
  StoreLe32(b + 0x49, h.auto_increment);
  StoreLe16(b + 0x4D, h.first_free_block);
  // One byte, so 255 is followed by 0. Other programs notice the post by the change, not by the
  // size of the value.
  b[0x2D] = static_cast<uint8_t>(h.change_count1 + 1);
  WriteChangedSpan(post, 0, h.raw, header);

  std::vector<uint8_t> index_header;
  if (index_) {
    std::vector<uint8_t> image;
    for (uint16_t number : index_->dirty()) {
      PX_RETURN_IF_ERROR(index_->EncodeBlock(*px_file_, number, &image));
      post.Write(px_index, index_->BlockOffset(number), image);
    }
    // .px 0x2C moves with .db 0x2D, keeping whatever relation they had.
    index_header = index_->EncodeHeader(static_cast<uint8_t>(index_->raw_header()[0x2C] + 1));
    WriteChangedSpan(post, px_index, index_->raw_header(), index_header);
  }

  // Memory is updated after this succeeds. On failure Post reloads from the files instead.
  PX_RETURN_IF_ERROR(post.Commit(env_, journal_path_));

  // What we wrote becomes the known header. Without this the next RefreshLocked would take our own
  // post for another program's and reload the table.
  h.raw = std::move(header);
  h.change_count1 = h.raw[0x2D];
  h.change_count2 = h.raw[0x2E];
  t_.file_size_ = file_end;
  t_.block_cache_.Clear();
  ++generation_;
  if (index_) index_->Committed(std::move(index_header));
  return Status::Ok();
}

// Returns the ordinal the new record has after the post. In a keyed table this follows from its
// key, not from the order of insertion.
StatusOr<uint64_t> TableWriter::Insert(std::span<const uint8_t> record) {
  PX_RETURN_IF_ERROR(CheckSize(record));
  uint64_t ordinal = 0;
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, Position* where) -> Status {
        std::vector<uint8_t> r(record.begin(), record.end());
        PX_RETURN_IF_ERROR(CheckBlobs(r, {}));
        // Done before the search, since the autoincrement field may be part of the key.
        AssignAutoIncrement(r, true);
        if (!key_order_) {
          // Unkeyed tables grow at their end.
          const auto& chain = t_.chain_;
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

// For a keyed table the old record's key finds the record and the ordinal is ignored. The result
// is the new ordinal, which differs if a changed key has moved the record.
StatusOr<uint64_t> TableWriter::Update(uint64_t ordinal, std::span<const uint8_t> old_record,
                                       std::span<const uint8_t> new_record) {
  PX_RETURN_IF_ERROR(CheckSize(old_record));
  PX_RETURN_IF_ERROR(CheckSize(new_record));
  uint64_t result = 0;
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, Position* where) -> Status {
        std::vector<uint8_t> r(new_record.begin(), new_record.end());
        Position p;
        if (key_order_) {
          PX_RETURN_IF_ERROR(Find(editor, KeyOf(old_record), &p));
          if (!p.found) return Gone();
        } else {
          PX_RETURN_IF_ERROR(FindUnkeyed(ordinal, old_record, &p));
        }
        // Asked before anything is edited, so a refusal leaves nothing to reload.
        PX_RETURN_IF_ERROR(locks_.CheckRecordFree(LockHash(old_record)));
        auto block = editor.Block(p.chain_index);
        if (!block.ok()) return block.status();
        const auto current = (*block)->Record(p.slot);
        // Compares with the record as it now stands in the block, not with the caller's old copy,
        // which another program may have made out of date.
        PX_RETURN_IF_ERROR(CheckBlobs(r, std::vector<uint8_t>(current.begin(), current.end())));
        AssignAutoIncrement(r, false);
        // The key order decides, not the bytes: keys it treats as equal keep their place, and the
        // record is overwritten there.
        if (!key_order_ || key_order_->Compare(KeyOf(old_record), KeyOf(r)) == 0) {
          *where = p;
          return editor.Replace(p.chain_index, p.slot, r);
        }
        // A new key moves the record: out of its place, into the new one,
        // within the same post.
        Position q;
        // Looks for a duplicate while nothing has been touched yet, so a key violation costs no
        // reload.
        PX_RETURN_IF_ERROR(Find(editor, KeyOf(r), &q));
        if (q.found) return KeyViolation();
        PX_RETURN_IF_ERROR(editor.Remove(p.chain_index, p.slot));
        // Removing the record has shifted slots and perhaps blocks. With keys 10, 20, 30 and 10
        // becoming 25, the first search gave slot 2; after the removal the right one is slot 1.
        PX_RETURN_IF_ERROR(Find(editor, KeyOf(r), &q));
        return editor.Insert(q.chain_index, q.slot, r, &where->chain_index, &where->slot);
      },
      &result));
  // Reached after a successful post only. If the update fails the record stays locked, and the
  // caller can correct it and try again.
  locks_.UnlockRecord();
  return result;
}

Status TableWriter::Delete(uint64_t ordinal, std::span<const uint8_t> record) {
  PX_RETURN_IF_ERROR(CheckSize(record));
  const uint32_t hash = LockHash(record);
  PX_RETURN_IF_ERROR(Post(
      [&](ChainEditor& editor, Position*) -> Status {
        Position p;
        if (key_order_) {
          PX_RETURN_IF_ERROR(Find(editor, KeyOf(record), &p));
          if (!p.found) return Gone();
        } else {
          PX_RETURN_IF_ERROR(FindUnkeyed(ordinal, record, &p));
        }
        PX_RETURN_IF_ERROR(locks_.CheckRecordFree(hash));
        return editor.Remove(p.chain_index, p.slot);
      },
      nullptr));
  // The lock held may be for a different record than the one deleted, and that one has to stay.
  if (locks_.holds_record() && locks_.record_hash() == hash) locks_.UnlockRecord();
  return Status::Ok();
}

// Reserves a record for editing and returns its current content in fresh. The record lock remains
// when the call ends, until a successful update, the deletion of that record, UnlockRecord or the
// destructor.
Status TableWriter::LockRecord(uint64_t ordinal, std::span<const uint8_t> record, Record* fresh) {
  PX_RETURN_IF_ERROR(CheckSize(record));
  PX_RETURN_IF_ERROR(BeginChange(false));
  LockRelease unlock{*this};
  PX_RETURN_IF_ERROR(RefreshLocked(false));
  // A record that could not be posted should not be edited either.
  PX_RETURN_IF_ERROR(PrepareForWriting());
  // Locked first and read afterwards, so the content returned is what the record holds once it is
  // reserved.
  PX_RETURN_IF_ERROR(locks_.LockRecord(LockHash(record)));
  t_.block_cache_.Clear();
  Position p;
  Status found;
  if (key_order_) {
    // Used for searching only, so it gets no index tree.
    ChainEditor reader(*t_.file_, t_.path_, t_.header_, t_.chain_, t_.free_blocks_, key_length_,
                       nullptr);
    found = Find(reader, KeyOf(record), &p);
    if (found.ok() && !p.found) found = Gone();
  } else {
    found = FindUnkeyed(ordinal, record, &p);
  }
  if (found.ok()) found = t_.ReadRecord(OrdinalOf(p.chain_index, p.slot), fresh);
  // A record that is gone or unreadable is not going to be edited, so its lock must not stay
  // behind.
  if (!found.ok()) locks_.UnlockRecord();
  return found;
}

void TableWriter::UnlockRecord() {
  locks_.UnlockRecord();
}

}  // namespace px
