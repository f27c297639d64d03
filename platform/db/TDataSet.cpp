#include "platform/db/TDataSet.h"

#include <algorithm>

#include "platform/db/Exceptions.h"
#include "platform/db/Messages.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TextFormat.h"
#include "platform/paradox/base/Status.h"
#include "platform/paradox/text/CaseFold.h"

TDataSet::TDataSet(std::string name) : name_(std::move(name)) {}

TDataSet::~TDataSet() {
  for (TDataSource* source : sources_) source->SetDataSet(nullptr);
}

void TDataSet::DatabaseError(const std::string& message) const {
  throw EDatabaseError(WithComponentName(name_, message));
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError(dbmsg::kDataSetClosed);
}

void TDataSet::AttachDataSource(TDataSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void TDataSet::DetachDataSource(TDataSource* source) { std::erase(sources_, source); }

void TDataSet::Notify(TDataEvent event, intptr_t info) {
  // Controls told of a whole change read every row afresh.
  if (Active() && (event == TDataEvent::deDataSetChange || event == TDataEvent::deLayoutChange)) {
    shown_generation_ = InternalGeneration();
  }
  // A control may detach while it is told; walk a copy.
  std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->Notify(event, info);
}

void TDataSet::SetState(TDataSetState state) {
  // The modified flag starts afresh with every state.
  modified_ = false;
  if (state_ == state) return;
  state_ = state;
  Notify(TDataEvent::deUpdateState);
}

// ---------------------------------------------------------------- opening

void TDataSet::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    std::vector<FieldSpec> specs = InternalOpen();
    fields_.clear();
    for (size_t i = 0; i < specs.size(); ++i) {
      const FieldSpec& s = specs[i];
      fields_.push_back(std::make_unique<TField>(this, static_cast<int>(i), s.name, s.type,
                                                 s.size, s.required, s.read_only));
    }
    current_ = 0;
    current_cached_ = false;
    buffer_.clear();
    state_ = dsBrowse;
    modified_ = false;
    Notify(TDataEvent::deLayoutChange);
    Notify(TDataEvent::deUpdateState);
  } else {
    // Closing never posts: a pending record or pending changes are lost.
    if (state_ == dsEdit) InternalUnlockRecord();
    state_ = dsInactive;
    modified_ = false;
    buffer_.clear();
    original_.clear();
    current_cached_ = false;
    InternalClose();
    fields_.clear();
    Notify(TDataEvent::deLayoutChange);
    Notify(TDataEvent::deUpdateState);
  }
}

// ----------------------------------------------------------------- fields

TField* TDataSet::FindField(const std::string& name) const {
  for (const auto& field : fields_) {
    if (px::EqualsIgnoreCase(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError(FormatName(dbmsg::kFieldNotFound, name));
  return field;
}

int64_t TDataSet::RecordCount() const { return Active() ? InternalRecordCount() : 0; }

const std::vector<px::FieldValue>& TDataSet::CurrentValues() const {
  if (state_ == dsEdit || state_ == dsInsert) return buffer_;
  if (!current_cached_) {
    if (InternalRecordCount() == 0) {
      current_cache_.assign(fields_.size(), px::FieldValue::Null());
    } else {
      current_cache_ = InternalReadRecord(current_);
    }
    current_cached_ = true;
  }
  return current_cache_;
}

px::FieldValue TDataSet::GetFieldValue(int field) const {
  if (!Active()) return px::FieldValue::Null();
  return CurrentValues().at(static_cast<size_t>(field));
}

void TDataSet::SetFieldValue(int field, px::FieldValue value) {
  if (state_ != dsEdit && state_ != dsInsert) DatabaseError(dbmsg::kNotEditing);
  buffer_.at(static_cast<size_t>(field)) = std::move(value);
  modified_ = true;
  Notify(TDataEvent::deFieldChange, field);
}

// ------------------------------------------------------------ browse mode

void TDataSet::UpdateRecordFromControls() { Notify(TDataEvent::deUpdateRecord); }

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    UpdateRecordFromControls();
    if (modified_) {
      WriteRecord();
    } else {
      Cancel();
    }
  }
}

void TDataSet::CheckRequiredFields() {
  for (const auto& field : fields_) {
    if (field->Required() && !field->ReadOnly() &&
        buffer_.at(static_cast<size_t>(field->Index())).is_null()) {
      throw EDatabaseError(FormatName(dbmsg::kFieldRequired, field->FieldName()));
    }
  }
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) DatabaseError(dbmsg::kNotEditing);
  UpdateRecordFromControls();
  WriteRecord();
}

void TDataSet::WriteRecord() {
  CheckRequiredFields();
  int64_t written;
  try {
    written = state_ == dsInsert ? InternalInsert(buffer_)
                                 : InternalUpdate(current_, original_, buffer_);
  } catch (...) {
    // The engine reads the table again before it writes, so even a failed
    // post may have brought another program's records: the controls must
    // count the rows anew, or they show one twice and lose another.
    current_cached_ = false;
    Notify(TDataEvent::deDataSetChange);
    throw;
  }
  // The edit's lock went with the update; a failure above leaves all as it was.
  current_ = written;
  current_cached_ = false;
  buffer_.clear();
  original_.clear();
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (state_ == dsEdit) InternalUnlockRecord();
  if (state_ == dsInsert) {
    // Back to the record that was current before the insert.
    current_ = insert_row_;
    ClampCurrent();
  }
  buffer_.clear();
  original_.clear();
  current_cached_ = false;
  SetState(dsBrowse);
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::ClampCurrent() {
  int64_t count = InternalRecordCount();
  if (current_ >= count) current_ = count - 1;
  if (current_ < 0) current_ = 0;
}

// ------------------------------------------------------------------ moves

void TDataSet::MoveTo(int64_t ordinal, bool centre) {
  int64_t before = current_;
  current_ = ordinal;
  ClampCurrent();
  current_cached_ = false;
  if (centre) {
    Notify(TDataEvent::deDataSetChange, 1);
  } else {
    Notify(TDataEvent::deDataSetScroll, static_cast<intptr_t>(current_ - before));
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  MoveTo(0);
}

void TDataSet::Last() {
  CheckBrowseMode();
  MoveTo(InternalRecordCount() - 1);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int64_t before = current_;
  MoveTo(current_ + distance);
  return static_cast<int>(current_ - before);
}

bool TDataSet::Locate(const std::string& key_fields, const Variant& key_value,
                      TLocateOptions options) {
  CheckBrowseMode();
  const int64_t count_before = InternalRecordCount();
  InternalRefresh();
  // Another program's changes are shown whether or not the search finds.
  if (InternalRecordCount() != count_before) {
    ClampCurrent();
    current_cached_ = false;
    Notify(TDataEvent::deDataSetChange);
  }
  TField* field = FieldByName(key_fields);
  const bool ignore_case = (options & loCaseInsensitive) != 0;
  const bool partial = (options & loPartialKey) != 0;

  // Text compares as text (the key folded once for the whole search, each
  // record's text as it is compared, without a copy); everything else by the
  // field's own value conversion.
  const bool text_key = key_value.VarType() == Variant::Type::varString;
  std::string wanted;
  px::FieldValue wanted_value;
  if (text_key) {
    wanted = ignore_case ? px::FoldCase(key_value.AsString()) : key_value.AsString();
  } else if (!key_value.IsNull()) {
    // A key the field cannot hold matches no record.
    if (!field->TryConvert(key_value, &wanted_value)) return false;
  }

  const int64_t count = InternalRecordCount();
  px::FieldValue value;
  for (int64_t ordinal = 0; ordinal < count; ++ordinal) {
    InternalReadField(ordinal, field->Index(), &value);
    bool match = false;
    if (key_value.IsNull()) {
      match = value.is_null();
    } else if (text_key) {
      if (value.kind() != px::FieldValue::Kind::kText) continue;
      const std::string_view have = value.text();
      if (ignore_case) {
        match = partial ? px::StartsWithIgnoreCase(have, wanted) : px::EqualsIgnoreCase(have, wanted);
      } else {
        match = partial ? have.substr(0, wanted.size()) == wanted : have == wanted;
      }
    } else {
      match = !value.is_null() && value == wanted_value;
    }
    if (match) {
      MoveTo(ordinal, /*centre=*/true);
      return true;
    }
  }
  return false;
}

void TDataSet::MoveToDisplayRow(int64_t row) {
  CheckActive();
  if (state_ == dsInsert && row == insert_row_) return;
  // The record shown in `row`, counted among the file's records as they are
  // before the browse-mode check.
  const TDataSetState before = state_;
  const int64_t edited = current_;
  const int64_t count_before = InternalRecordCount();
  int64_t ordinal = row;
  if (before == dsInsert && row > insert_row_) ordinal = row - 1;
  const bool clicked_edited = before == dsEdit && ordinal == edited;
  CheckBrowseMode();
  // A posted record takes its place in the key order, and the records
  // between its old and its new place shift by one: follow the clicked one.
  if (before == dsInsert && InternalRecordCount() > count_before) {
    if (ordinal >= current_) ++ordinal;
  } else if (clicked_edited) {
    ordinal = current_;
  } else if (before == dsEdit) {
    if (ordinal > edited) --ordinal;
    if (ordinal >= current_) ++ordinal;
  }
  MoveTo(ordinal);
}

// ---------------------------------------------------------- insert / edit

void TDataSet::BeginInsert(bool append) {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(dbmsg::kDataSetReadOnly);
  // The new record takes the current record's row, which moves down; an
  // appended one stands after the last record.
  const int64_t count = InternalRecordCount();
  insert_row_ = append || count == 0 ? count : current_;
  buffer_ = InternalNewRecord();
  original_.clear();
  SetState(dsInsert);
  modified_ = false;  // setting up the new record changes nothing yet
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Insert() { BeginInsert(/*append=*/false); }

void TDataSet::Append() { BeginInsert(/*append=*/true); }

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (InternalRecordCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(dbmsg::kDataSetReadOnly);
  if (BeforeEdit) BeforeEdit(this);
  std::vector<px::FieldValue> fresh = InternalLockRecord(current_);
  buffer_ = fresh;
  original_ = std::move(fresh);
  current_cached_ = false;
  SetState(dsEdit);
  Notify(TDataEvent::deRecordChange);
  if (AfterEdit) AfterEdit(this);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (InternalRecordCount() == 0) DatabaseError(dbmsg::kDataSetEmpty);
  if (!CanModify()) DatabaseError(dbmsg::kDataSetReadOnly);
  if (state_ == dsEdit) {
    InternalUnlockRecord();
    buffer_.clear();
    original_.clear();
    SetState(dsBrowse);
  }
  InternalDelete(current_);
  ClampCurrent();
  current_cached_ = false;
  Notify(TDataEvent::deDataSetChange);
}

// -------------------------------------------------------------- grid rows

bool TDataSet::RefreshIfChanged() {
  if (state_ != dsBrowse) return false;
  const auto tell = [this] {
    if (!ChangedSinceShown()) return false;
    ClampCurrent();
    current_cached_ = false;
    Notify(TDataEvent::deDataSetChange);
    return true;
  };
  try {
    InternalRefresh();
  } catch (const EDBEngineError& error) {
    // Another program still posting: the next look will do.
    if (error.ErrorCode() == static_cast<int>(px::StatusCode::kLocked)) return false;
    tell();
    throw;
  } catch (...) {
    // A re-read that failed halfway leaves the table empty: the controls
    // must not go on showing rows it no longer has.
    tell();
    throw;
  }
  return tell();
}

int64_t TDataSet::DisplayRowCount() const {
  if (!Active()) return 0;
  return InternalRecordCount() + (state_ == dsInsert ? 1 : 0);
}

int64_t TDataSet::CurrentDisplayRow() const { return state_ == dsInsert ? insert_row_ : current_; }

bool TDataSet::IsPendingRow(int64_t row) const { return state_ == dsInsert && row == insert_row_; }

std::string TDataSet::DisplayText(int64_t row, int field) const {
  return TField::ValueText(DisplayValue(row, field));
}

px::FieldValue TDataSet::DisplayValue(int64_t row, int field) const {
  if (!Active()) return px::FieldValue::Null();
  if (state_ == dsInsert) {
    if (row == insert_row_) return buffer_.at(static_cast<size_t>(field));
    if (row > insert_row_) --row;
  } else if (state_ == dsEdit && row == current_) {
    return buffer_.at(static_cast<size_t>(field));
  }
  if (row < 0 || row >= InternalRecordCount()) return px::FieldValue::Null();
  px::FieldValue value;
  InternalReadField(row, field, &value);
  return value;
}
