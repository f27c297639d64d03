/*
 * Carries out TDataSet's record operations on a px::Table: field values are turned into record
 * bytes and back here, while the engine does the file work. InternalOpen has to succeed first,
 * because it fills table_ and name_as_given_ for the other steps, and InternalClose gives the
 * table up again. Records are addressed by ordinal, and insert and update hand back the ordinal
 * the engine reports. Where an engine failure is raised, it goes through FailWith, which names the
 * files as the user named the table.
 */
#include "platform/db/TTable.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/db/Exceptions.h"
#include "platform/db/Messages.h"
#include "platform/db/TableNameAsGiven.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CaseFold.h"

namespace {

// One prompt serves every table. As a function-local static it is built on first use, so a static
// initializer elsewhere can install a dialog without depending on initialization order.
TPasswordPrompt& PasswordPrompt() {
  static TPasswordPrompt prompt;
  return prompt;
}

// Without a default case a compiler can warn when an enumerator is left out; a value outside the
// enumeration ends as ftUnknown.
TFieldType FieldTypeOf(px::FieldType type) {
  switch (type) {
    case px::FieldType::kAlpha: return ftString;
    case px::FieldType::kDate: return ftDate;
    case px::FieldType::kShort: return ftSmallint;
    case px::FieldType::kLong: return ftInteger;
    case px::FieldType::kCurrency: return ftCurrency;
    case px::FieldType::kNumber: return ftFloat;
    case px::FieldType::kLogical: return ftBoolean;
    case px::FieldType::kMemo: return ftMemo;
    case px::FieldType::kBlob: return ftBlob;
    case px::FieldType::kFormattedMemo: return ftFmtMemo;
    case px::FieldType::kOle: return ftParadoxOle;
    case px::FieldType::kGraphic: return ftGraphic;
    case px::FieldType::kTime: return ftTime;
    case px::FieldType::kTimestamp: return ftDateTime;
    case px::FieldType::kAutoIncrement: return ftAutoInc;
    case px::FieldType::kBcd: return ftBCD;
    case px::FieldType::kBytes: return ftBytes;
  }
  return ftUnknown;
}

// How the table's files are named to the user: set only when `path` leads to
// a file under another name (a Windows path into the Wine prefix).
std::optional<TableNameAsGiven> NameAsGiven(px::Env& env, const std::string& path) {
  // A path that cannot be mapped is no error at this point: opening the table reports what is
  // wrong with it.
  auto found = env.MapPath(path);
  if (!found.ok() || found.value() == path) return std::nullopt;
  const std::string folder = px::DirName(found.value());
  return TableNameAsGiven{path, found.value(), {folder, env.ResolvedPath(folder)}};
}

}  // namespace

void ThrowEngineError(const px::Status& status) {
  const int code = static_cast<int>(status.code());
  if (status.message().empty()) {
    char text[32];
    std::snprintf(text, sizeof text, dbmsg::kEngineErrorWithoutText, code);
    throw EDBEngineError(text, code);
  }
  throw EDBEngineError(status.message(), code);
}

void TTable::FailWith(const px::Status& status) const {
  // No else is needed, since ThrowEngineError does not return. Without name_as_given_ the engine's
  // text already uses the user's path.
  if (!name_as_given_) ThrowEngineError(status);
  ThrowEngineError(
      px::Status(status.code(), NameFilesAsGiven(status.message(), *name_as_given_)));
}

TTable::TTable(std::string name) : TTable(std::move(name), *px::Env::Default()) {}

// Only a reference to `env` is kept, so it must outlive the table.
TTable::TTable(std::string name, px::Env& env) : TDataSet(std::move(name)), env_(env) {}

// Closing has to happen here: once this destructor is done, virtual calls from the base class no
// longer reach InternalClose.
TTable::~TTable() {
  // Destroying the component closes it without posting.
  if (Active()) Close();
}

void TTable::SetPasswordPrompt(TPasswordPrompt prompt) { PasswordPrompt() = std::move(prompt); }

void TTable::SetTableName(const std::string& name) {
  // The comparison comes first, so setting the same name again is accepted even while the table is
  // open.
  if (name == table_name_) return;
  if (Active()) DatabaseError(dbmsg::kDataSetOpen);
  table_name_ = name;
}

// Asks the engine's table and not the ReadOnly property, because InternalOpen may have fallen back
// to reading only.
bool TTable::CanModify() const { return Active() && table_ && !table_->read_only(); }

std::string TTable::FilePath() const {
  std::string path = table_name_;
  if (!DatabaseName.empty()) path = DatabaseName + "/" + path;
  // A name without an extension means a Paradox table.
  size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "data.v1/orders" becomes
  // "data.v1/orders.db", while "data/orders.dbf" keeps its extension.
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".db";
  return path;
}

std::vector<TDataSet::FieldSpec> TTable::InternalOpen() {
  if (table_name_.empty()) DatabaseError(dbmsg::kNoTableName);
  const std::string path = FilePath();
  // Set before anything below can fail, since FailWith reads it; a value left from an earlier open
  // could name the wrong files.
  name_as_given_ = NameAsGiven(env_, path);
  // Only ttDefault judges by the extension, in either case; with ttParadox a file of any extension
  // goes to the engine.
  if (TableType == ttDefault && !px::EndsWithAsciiIgnoreCase(path, ".db")) {
    FailWith(px::Status(px::StatusCode::kUnsupported,
                        "Tabellentyp nicht unterstützt: '" + path + "'"));
  }

  px::OpenOptions options;
  options.read_only = ReadOnly;
  auto opened = px::Table::Open(env_, path, options);
  // A table whose files can only be read is opened for reading, silently.
  if (!opened.ok() && opened.status().code() == px::StatusCode::kReadOnly && !options.read_only) {
    options.read_only = true;
    opened = px::Table::Open(env_, path, options);
  }
  // A password-protected table asks until the password fits or the user gives up.
  while (!opened.ok() && opened.status().code() == px::StatusCode::kPasswordRequired) {
    std::string password;
    // Leaving the loop keeps the kPasswordRequired status in `opened`, so a cancelled dialog or a
    // missing prompt is raised as that failure below.
    if (!PasswordPrompt() || !PasswordPrompt()(table_name_, &password)) break;
    options.password = password;
    opened = px::Table::Open(env_, path, options);
    // The refusal to write may show only once the password fits, so the fallback is repeated here.
    // `options` keeps both the password and the read-only flag for further rounds.
    if (!opened.ok() && opened.status().code() == px::StatusCode::kReadOnly &&
        !options.read_only) {
      options.read_only = true;
      opened = px::Table::Open(env_, path, options);
    }
  }
  if (!opened.ok()) FailWith(opened.status());
  table_ = std::move(*opened);
  // Cleared only after a successful open, so a failed one leaves the program's definitions in
  // place.
  FieldDefs.clear();
  IndexDefs.clear();

  std::vector<FieldSpec> specs;
  for (const px::FieldInfo& f : table_->fields()) {
    TFieldType type = FieldTypeOf(f.type);
    int size = type == ftString || type == ftBCD || type == ftBytes ? f.size_byte : 0;
    // A validity check that demands a value but supplies a default never
    // leaves the field empty, so the field does not count as required.
    bool required = f.required && f.default_value.is_null();
    specs.push_back({f.name, type, size, required, type == ftAutoInc});
  }
  return specs;
}

// The batch must end while table_ still exists; after the reset InternalEndRows could only clear
// its flag and EndRead would not be called.
void TTable::InternalClose() {
  InternalEndRows();
  table_.reset();
}

int64_t TTable::InternalRecordCount() const {
  return table_ ? static_cast<int64_t>(table_->RecordCount()) : 0;
}

// Needs an open table and an ordinal that is not negative, since the cast would turn -1 into a
// huge number.
std::vector<px::FieldValue> TTable::InternalReadRecord(int64_t ordinal) const {
  std::vector<px::FieldValue> values;
  px::Status status = table_->ReadValues(static_cast<uint64_t>(ordinal), &values);
  if (!status.ok()) FailWith(status);
  return values;
}

void TTable::InternalReadField(int64_t ordinal, int field, px::FieldValue* value) const {
  const px::Status status =
      table_->ReadValue(static_cast<uint64_t>(ordinal), static_cast<size_t>(field), value);
  if (!status.ok()) FailWith(status);
}

std::vector<px::FieldValue> TTable::InternalNewRecord() {
  // Decodes the engine's own blank record instead of assuming nulls, so that whatever the engine
  // puts into it shows in the new row.
  std::vector<uint8_t> blank = table_->BlankRecord();
  std::vector<px::FieldValue> values;
  for (size_t i = 0; i < table_->fields().size(); ++i) {
    auto value = table_->codec().Decode(i, blank);
    // A field that cannot be decoded starts as null and does not stop the insert.
    values.push_back(value.ok() ? std::move(value).value() : px::FieldValue::Null());
  }
  return values;
}

// Value i goes to field i. Fields without a value keep their zero bytes, and the first value that
// does not fit raises.
std::vector<uint8_t> TTable::EncodeRecord(const std::vector<px::FieldValue>& values) const {
  std::vector<uint8_t> record(table_->header().record_size, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    px::Status status = table_->codec().Encode(i, values[i], record);
    if (!status.ok()) FailWith(status);
  }
  return record;
}

// Tries the encoding on a throwaway record and keeps only whether it worked, so the table is
// untouched and nothing is raised.
bool TTable::InternalCanStore(int field, const px::FieldValue& value) const {
  std::vector<uint8_t> scratch(table_->header().record_size, 0);
  return table_->codec().Encode(static_cast<size_t>(field), value, scratch).ok();
}

int64_t TTable::InternalInsert(const std::vector<px::FieldValue>& values) {
  auto inserted = table_->Insert(EncodeRecord(values));
  if (!inserted.ok()) FailWith(inserted.status());
  return static_cast<int64_t>(*inserted);
}

int64_t TTable::InternalUpdate(int64_t ordinal, const std::vector<px::FieldValue>& old_values,
                               const std::vector<px::FieldValue>& new_values) {
  // Start from the record's own bytes and re-encode only what changed, so
  // that BLOB references and bytes we do not interpret stay as they are.
  px::Record current;
  px::Status status = table_->ReadRecord(static_cast<uint64_t>(ordinal), &current);
  if (!status.ok()) FailWith(status);
  // Stays as read, because Update takes the record both as it was and as it is to become.
  std::vector<uint8_t> old_bytes = current.bytes;
  std::vector<uint8_t> new_bytes = current.bytes;
  for (size_t i = 0; i < new_values.size(); ++i) {
    // Equality covers kind and content, so going from null to an empty text counts as a change.
    // With old values 7, "A", null and new values 7, "B", null, only field 1 is encoded.
    if (i < old_values.size() && new_values[i] == old_values[i]) continue;
    px::Status encoded = table_->codec().Encode(i, new_values[i], new_bytes);
    if (!encoded.ok()) FailWith(encoded);
  }
  auto updated = table_->Update(static_cast<uint64_t>(ordinal), old_bytes, new_bytes);
  if (!updated.ok()) FailWith(updated.status());
  // Callers should go on with this ordinal and not assume that the record kept its place.
  return static_cast<int64_t>(*updated);
}

void TTable::InternalDelete(int64_t ordinal) {
  px::Record current;
  px::Status status = table_->ReadRecord(static_cast<uint64_t>(ordinal), &current);
  // Only Delete's own kRecordNotFound is excused below; a record that cannot be read here still
  // raises.
  if (!status.ok()) FailWith(status);
  status = table_->Delete(static_cast<uint64_t>(ordinal), current.bytes);
  // A record another program removed already counts as deleted.
  if (!status.ok() && status.code() != px::StatusCode::kRecordNotFound) FailWith(status);
}

std::vector<px::FieldValue> TTable::InternalLockRecord(int64_t ordinal) {
  px::Record current;
  px::Status status = table_->ReadRecord(static_cast<uint64_t>(ordinal), &current);
  if (!status.ok()) FailWith(status);
  px::Record fresh;
  status = table_->LockRecord(static_cast<uint64_t>(ordinal), current.bytes, &fresh);
  if (!status.ok()) FailWith(status);
  // The values come from `fresh`, which LockRecord filled, and not from the bytes read before the
  // lock.
  std::vector<px::FieldValue> values;
  for (size_t i = 0; i < table_->fields().size(); ++i) {
    auto value = table_->Value(fresh, i);
    if (!value.ok()) {
      // The lock is already held and FailWith does not return, so without this the record would
      // stay locked after the error.
      table_->UnlockRecord();
      FailWith(value.status());
    }
    values.push_back(std::move(value).value());
  }
  return values;
}

void TTable::InternalUnlockRecord() {
  if (table_) table_->UnlockRecord();
}

uint64_t TTable::InternalGeneration() const {
  return table_ ? table_->generation() : 0;
}

// True only if this call took the hold. A caller that gets false must not end the rows, or it
// would end a batch begun elsewhere.
bool TTable::InternalBeginRows() {
  if (!table_ || rows_held_) return false;
  // A table that cannot be held now (another program's post is slow) is
  // read as before; the next batch tries again.
  rows_held_ = table_->BeginRead().ok();
  return rows_held_;
}

// The flag lets a second call do nothing, so each successful BeginRead is matched by one EndRead
// at most.
void TTable::InternalEndRows() {
  if (!rows_held_) return;
  rows_held_ = false;
  if (table_) table_->EndRead();
}

void TTable::InternalRefresh() {
  px::Status status = table_->ReReadIfChanged();
  if (!status.ok()) FailWith(status);
}
