#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/format/FieldValue.h"

namespace testsupport {

// One label type as the tests write it; unset numbers are blank fields.
struct LabelType {
  std::string name;
  std::optional<int> columns, rows;
  std::optional<int> left, top, width, height, ax, ay;
  std::optional<bool> landscape;
  std::optional<int> max_count, print_type;
};

// The 12 fields of the 6.0 label-type record, keyed on "Name" (A30 required).
px::TableSpec LabelTableSpec(const std::string& driver = "DBWINUS0");
// The 6.5 record: the same fields plus "Papierformat" (A20, default "A4")
// and "Randlos" (Logical), which the 6.0 table lacks.
px::TableSpec TargetLabelTableSpec(const std::string& driver = "DBWINUS0");

std::vector<px::FieldValue> LabelValues(const LabelType& label, size_t field_count = 12);

// Creates `path` (…/name.db) with `labels`, sorted into the table's key
// order first. Fails the current test on any error.
void CreateLabelTable(const std::string& path, const px::TableSpec& spec,
                      std::vector<LabelType> labels);

// The names of a table's records in file (key) order, read with the engine.
std::vector<std::string> NamesInFile(const std::string& path);

// "Etikett 01" ... "Etikett nn", numbered with as many digits as `count`
// has (at least two): names whose order is plain to see.
std::vector<std::string> NumberedLabels(int count);

// Makes every file of the table read-only for everybody (as chmod a-w).
void MakeReadOnly(const std::string& db_path);

}  // namespace testsupport
