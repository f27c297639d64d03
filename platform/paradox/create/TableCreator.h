#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/create/TableSpec.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/FieldType.h"
#include "platform/paradox/format/FieldValue.h"

namespace px {

class TableLayout;

// Records for a bulk load, one vector of values (one per field) at a time,
// already in key order.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Fills `values` with the next record and returns true, or returns false
  // when there are no more.
  virtual StatusOr<bool> Next(std::vector<FieldValue>* values) = 0;
};

// Records for a bulk load already in the table's stored form (as
// TableLayout::codec() encodes them), in key order: a source that had to
// encode its records anyway, to sort them, hands them over as they are.
class StoredRecordSource {
 public:
  virtual ~StoredRecordSource() = default;
  // Points `record` at the next record (valid until the next call) and
  // returns true, or returns false when there are no more.
  virtual StatusOr<bool> Next(std::span<const uint8_t>* record) = 0;
};

// Creates the table `db_path` (…/NAME.db) with its .PX (keyed tables), .VAL
// (required fields or defaults) and .MB (BLOB fields), and loads `records`.
//
// Records go into full blocks in the order they come, as BDE builds a table
// in key order, and the .PX is built bottom-up; only one block and the upper
// index levels are held in memory. A key out of order (kInvalidValue), a key
// that came before (kKeyViolation), a blank required field or a value its
// field cannot hold stops the load. A blank Autoincrement field gets the
// number after the highest so far.
//
// All or nothing: an existing table file (any spelling of its name) is an
// error and is never overwritten, and on any failure every file created so
// far is removed again. A definition the format cannot hold is refused with
// kInvalidValue or kUnsupported before anything is created.
Status CreateTable(Env& env, const std::string& db_path, const TableSpec& definition,
                   RecordSource* records = nullptr);
// The same for stored records; the checks and the bytes written are those of
// the values the records decode to.
Status CreateTable(Env& env, const std::string& db_path, const TableSpec& definition,
                   StoredRecordSource* records);
// The same for the table `layout` planned, whose codec encoded `records`.
Status CreateTable(Env& env, const TableLayout& layout, StoredRecordSource* records);

}  // namespace px
