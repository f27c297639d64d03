#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/TDataLink.h"
#include "platform/db/TField.h"
#include "platform/db/Variant.h"
#include "platform/paradox/format/FieldValue.h"

class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// A record cursor over a table: the state machine of browsing, editing and
// inserting, the pending record, and the browse-mode check that posts or
// discards it. The records themselves stay in the engine: only the current
// record (and a pending one) are held here; a grid reads the rows it shows
// through DisplayText, as text: engine values stay below this layer.
class TDataSet {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet*)>;

  explicit TDataSet(std::string name);
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const std::string& Name() const { return name_; }

  // Opening and closing.
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }

  // Fields of the open data set, in the order of the table's fields.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const { return fields_.at(static_cast<size_t>(index)).get(); }
  TField* FindField(const std::string& name) const;
  TField* FieldByName(const std::string& name) const;

  // Records and the current one.
  int64_t RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  bool Modified() const { return modified_; }
  // False for a table opened for reading only.
  virtual bool CanModify() const = 0;

  // Operations; every move and search first runs the browse-mode check.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Locate(const std::string& key_fields, const Variant& key_value, TLocateOptions options);
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();

  TDataSetNotifyEvent BeforeEdit;
  TDataSetNotifyEvent AfterEdit;

  // The rows a grid shows: the table's records in order plus, in insert
  // state, the pending new record at its row. Reads only the row asked for.
  int64_t DisplayRowCount() const;
  int64_t CurrentDisplayRow() const;
  bool IsPendingRow(int64_t row) const;
  // The value of field `field` at `row` as TField::AsString shows it.
  std::string DisplayText(int64_t row, int field) const;
  // A batch of rows read from one state of the table (a grid's paint);
  // batches do not nest. See InternalBeginRows.
  bool BeginRows() { return Active() && InternalBeginRows(); }
  void EndRows() { InternalEndRows(); }
  // Shows what other programs posted: in browse state, when the table
  // changed since the controls were last told, the current record keeps its
  // place (within the new count) and the controls hear deDataSetChange, as
  // after a post of our own. True when that happened; false also while
  // another program is still posting. Throws EDBEngineError when the table
  // cannot be read.
  bool RefreshIfChanged();
  // Whether the engine's view of the table moved on (a batch of rows found
  // another program's post) since the controls were last told.
  bool ChangedSinceShown() const { return Active() && InternalGeneration() != shown_generation_; }
  // Makes the record at `row` current (browse-mode check first, or discards
  // an unmodified new record where a grid does that itself).
  void MoveToDisplayRow(int64_t row);

  // Field access for TField.
  px::FieldValue GetFieldValue(int field) const;
  void SetFieldValue(int field, px::FieldValue value);
  // Whether the table's files can hold the value (its code page, its range).
  bool CanStore(int field, const px::FieldValue& value) const {
    return InternalCanStore(field, value);
  }

  // Links to data sources (kept by TDataSource).
  void AttachDataSource(TDataSource* source);
  void DetachDataSource(TDataSource* source);

  [[noreturn]] void DatabaseError(const std::string& message) const;

 protected:
  struct FieldSpec {
    std::string name;
    TFieldType type;
    int size;
    bool required;
    bool read_only;
  };

  // The engine beneath. Failures throw EDBEngineError.
  virtual std::vector<FieldSpec> InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual int64_t InternalRecordCount() const = 0;
  virtual std::vector<px::FieldValue> InternalReadRecord(int64_t ordinal) const = 0;
  // Into `value`, whose text keeps its buffer: Locate reads one field of
  // record after record.
  virtual void InternalReadField(int64_t ordinal, int field, px::FieldValue* value) const = 0;
  virtual std::vector<px::FieldValue> InternalNewRecord() = 0;
  // Each returns the ordinal of the written record afterwards.
  virtual int64_t InternalInsert(const std::vector<px::FieldValue>& values) = 0;
  virtual int64_t InternalUpdate(int64_t ordinal, const std::vector<px::FieldValue>& old_values,
                                 const std::vector<px::FieldValue>& new_values) = 0;
  virtual void InternalDelete(int64_t ordinal) = 0;
  // Re-reads the record from the file and locks it; returns its values.
  virtual std::vector<px::FieldValue> InternalLockRecord(int64_t ordinal) = 0;
  virtual void InternalUnlockRecord() = 0;
  // Notices another program's changes before the rows are read again.
  virtual void InternalRefresh() = 0;
  // Counts the changes of the table as this data set's engine sees them
  // (its own posts and re-reads after other programs'); 0 when it cannot tell.
  virtual uint64_t InternalGeneration() const { return 0; }
  // Around the reads of one batch of rows (a paint of the grid): the rows
  // then come from one state of the table. False when the table could not
  // be held (the rows are then read as they come).
  virtual bool InternalBeginRows() { return false; }
  virtual void InternalEndRows() {}
  virtual bool InternalCanStore(int field, const px::FieldValue& value) const = 0;

  void CheckActive() const;

 private:
  px::FieldValue DisplayValue(int64_t row, int field) const;
  void SetState(TDataSetState state);
  void Notify(TDataEvent event, intptr_t info = 0);
  void UpdateRecordFromControls();
  void BeginInsert(bool append);
  void MoveTo(int64_t ordinal, bool centre = false);
  const std::vector<px::FieldValue>& CurrentValues() const;
  void CheckRequiredFields();
  // Post after the controls have handed over their input.
  void WriteRecord();
  void ClampCurrent();

  std::string name_;
  TDataSetState state_ = dsInactive;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> sources_;

  int64_t current_ = 0;     // ordinal of the current record in browse and edit state
  int64_t insert_row_ = 0;  // display row of the pending new record
  bool modified_ = false;
  std::vector<px::FieldValue> buffer_;  // the record being edited or inserted
  std::vector<px::FieldValue> original_;  // the record as it was when the edit began
  mutable std::vector<px::FieldValue> current_cache_;
  mutable bool current_cached_ = false;
  uint64_t shown_generation_ = 0;  // InternalGeneration() when the controls were last told
};
