#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/TDataSet.h"
#include "platform/db/TableNameAsGiven.h"

namespace px {
class Env;
class Table;
class Status;
}  // namespace px

enum TTableType { ttDefault, ttParadox };

// A stored field or index definition. The table takes its real structure from
// its files when it opens and discards these; they only document what the
// program expects.
struct TFieldDef {
  std::string Name;
  TFieldType DataType;
  int Size;
  bool Required;
};
enum TIndexOption { ixPrimary = 1, ixUnique = 2 };
struct TIndexDef {
  std::string Name;
  std::string Fields;
  unsigned Options;
};

// Asks the user for a table's password; false when the dialog is cancelled.
using TPasswordPrompt = std::function<bool(const std::string& table_name, std::string* password)>;

// A Paradox table reached through the engine: TDataSet's state machine over
// the records of one .db file and its companions.
class TTable : public TDataSet {
 public:
  explicit TTable(std::string name);
  TTable(std::string name, px::Env& env);
  ~TTable() override;

  const std::string& TableName() const { return table_name_; }
  // Only a closed table takes a new name.
  void SetTableName(const std::string& name);

  std::string DatabaseName;  // empty: a plain directory (the working directory)
  TTableType TableType = ttDefault;
  bool ReadOnly = false;
  bool Exclusive = false;
  std::vector<TFieldDef> FieldDefs;
  std::vector<TIndexDef> IndexDefs;

  bool CanModify() const override;

  // The dialog the table layer shows when a table needs a password. The
  // window installs its own; without one, encrypted tables fail to open.
  static void SetPasswordPrompt(TPasswordPrompt prompt);

 protected:
  std::vector<FieldSpec> InternalOpen() override;
  void InternalClose() override;
  int64_t InternalRecordCount() const override;
  std::vector<px::FieldValue> InternalReadRecord(int64_t ordinal) const override;
  void InternalReadField(int64_t ordinal, int field, px::FieldValue* value) const override;
  std::vector<px::FieldValue> InternalNewRecord() override;
  int64_t InternalInsert(const std::vector<px::FieldValue>& values) override;
  int64_t InternalUpdate(int64_t ordinal, const std::vector<px::FieldValue>& old_values,
                         const std::vector<px::FieldValue>& new_values) override;
  void InternalDelete(int64_t ordinal) override;
  std::vector<px::FieldValue> InternalLockRecord(int64_t ordinal) override;
  void InternalUnlockRecord() override;
  void InternalRefresh() override;
  uint64_t InternalGeneration() const override;
  bool InternalBeginRows() override;
  void InternalEndRows() override;
  bool InternalCanStore(int field, const px::FieldValue& value) const override;

 private:
  std::string FilePath() const;
  std::vector<uint8_t> EncodeRecord(const std::vector<px::FieldValue>& values) const;
  // Raises the engine's failure, naming the table's files as it was named.
  [[noreturn]] void FailWith(const px::Status& status) const;

  px::Env& env_;
  std::string table_name_;
  std::unique_ptr<px::Table> table_;
  std::optional<TableNameAsGiven> name_as_given_;
  bool rows_held_ = false;  // a batch of rows holds the table (BeginRows)
};

// Raises the engine's failure as EDBEngineError with the engine's own text.
[[noreturn]] void ThrowEngineError(const px::Status& status);
